#pragma once

#include <cstdio>
#include <cstdlib>

namespace UbAssertDetail
{
//! prints the failed condition with the place of the check and aborts
[[noreturn]] inline void fail(const char *condition, const char *file, int line, const char *function)
{
    std::fprintf(stderr, "%s:%d: in %s: check failed: %s\n", file, line, function, condition);
    std::abort();
}
} // namespace UbAssertDetail

//! Programming-error check of every build type.
#define UB_REQUIRE(cond) ((cond) ? (void)0 : UbAssertDetail::fail(#cond, __FILE__, __LINE__, __func__))

//! Programming-error check of debug builds; elsewhere the condition is not evaluated.
#ifdef NDEBUG
#define UB_ASSERT(cond) ((void)sizeof((cond) ? 1 : 0))
#else
#define UB_ASSERT(cond) UB_REQUIRE(cond)
#endif
