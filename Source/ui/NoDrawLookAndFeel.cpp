/*
 * Hands out the single NoDrawLookAndFeel kept by SharedUntilShutdown.
 */
#include "NoDrawLookAndFeel.h"

#include "SharedUntilShutdown.h"

NoDrawLookAndFeel& sharedNoDrawLookAndFeel()
{
    return SharedUntilShutdown<NoDrawLookAndFeel>::get();
}
