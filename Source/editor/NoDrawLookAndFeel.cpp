/*
 * Hands out the one shared NoDrawLookAndFeel, made on first call.
 */
#include "NoDrawLookAndFeel.h"

#include "SharedLookAndFeel.h"

NoDrawLookAndFeel& sharedNoDrawLookAndFeel()
{
    return SharedLookAndFeel<NoDrawLookAndFeel>::get();
}
