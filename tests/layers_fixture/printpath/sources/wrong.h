// A raster source that reaches up into the print path's job: the include
// check must report it.
#pragma once

#include "printpath/job/print_job.h"
