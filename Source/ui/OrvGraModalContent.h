#pragma once

#include "OrvGraDialogCard.h"

#include <functional>
#include <memory>

/*  Dialog content that tells its host how to answer Escape and Return. Its close is posted to the
    message thread once only, however many clicks or keys arrive before the posted close runs.
*/
class OrvGraModalContent : public OrvGraDialogCard
{
public:
    virtual bool acceptsReturnKey() { return true; }
    virtual void onReturnKey() {}
    virtual void onEscapeKey() {}

protected:
    /** Posts requestClose and then onClose (each when set); later calls do nothing. */
    void postCloseOnce (std::function<void()> requestClose, std::function<void()> onClose);

private:
    bool closePosted = false;
};
