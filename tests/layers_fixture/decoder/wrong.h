// A decoder header that leans on the kit: the decoder is the independent
// check of the module's writers, and the include check must report it.
#pragma once

#include "kit/mode_catalog.h"
