#include "OrvGraModalContent.h"

#include <utility>

void OrvGraModalContent::postCloseOnce (std::function<void()> requestClose, std::function<void()> onClose)
{
    if (std::exchange (closePosted, true))
        return;

    // The posted call holds its own copies: it still runs after this content (or the editor) is gone.
    juce::MessageManager::callAsync ([requestClose = std::move (requestClose), onClose = std::move (onClose)]
                                     {
                                         if (requestClose)
                                             requestClose();

                                         if (onClose)
                                             onClose();
                                     });
}
