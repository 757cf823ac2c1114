// A kit header that reaches up into the print path: the include check must
// report it.
#pragma once

#include "printpath/job/print_job.h"
