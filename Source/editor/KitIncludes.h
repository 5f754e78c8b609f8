#pragma once

// Temporary stand-ins for the shared UI kit while it is being built.
#include "editor/KitStandIn.h"
