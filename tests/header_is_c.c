/* Compiles the public header as C11 and calls the library through it. */
#include "inkband/output.h"

int main(void) {
    OutputContext *handle = 0;
    if (OutputOpen(&handle) != OUTPUT_STATUS_OPENED) return 1;
    if (OutputInit() != OUTPUT_STATUS_BAD_ARGUMENT) return 2;
    OutputClose(&handle);
    return 0;
}
