#pragma once

#include <cstdio>
#include <cstdlib>

/// Precondition check that holds in every build type: prints the failed condition and aborts.
#define CB_ARRAY_REQUIRE(cond)                                                                     \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", __FILE__, __LINE__,        \
                         __PRETTY_FUNCTION__, #cond);                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

/// Index check of element access, compiled only into debug builds.
#ifdef NDEBUG
#define CB_ARRAY_DEBUG_CHECK(cond) ((void)0)
#else
#define CB_ARRAY_DEBUG_CHECK(cond) CB_ARRAY_REQUIRE(cond)
#endif
