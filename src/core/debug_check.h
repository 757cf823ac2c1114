// Checks of what the code guarantees by construction, compiled into debug
// and sanitizer builds (INKBAND_DEBUG_CHECKS); a failed check aborts. The
// shipped library carries none of them.
#pragma once

#ifdef INKBAND_DEBUG_CHECKS
#include <cstdio>
#include <cstdlib>
#define INKBAND_DEBUG_CHECK(condition)                                                                   \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "%s:%d: debug check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)
#else
#define INKBAND_DEBUG_CHECK(condition) static_cast<void>(0)
#endif
