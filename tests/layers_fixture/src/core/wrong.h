// A core header that reaches up into the stream layer: the include check
// must report it.
#pragma once

#include "stream/commands.h"
