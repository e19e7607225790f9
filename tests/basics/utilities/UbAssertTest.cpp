/*
 * Checks UB_REQUIRE and UB_ASSERT through two helper functions that note the line of their own
 * check. A passing check lets the helper return its argument; a failing one must end the process
 * with a report of place and condition, for UB_ASSERT only when NDEBUG is not defined.
 */
#include <string>

#include <gtest/gtest.h>

#include "basics/utilities/UbAssert.h"

namespace
{
int requireLine = 0;
int requirePositive(int x)
{
    // Holds only while the check stays on the very next line.
    requireLine = __LINE__ + 1;
    UB_REQUIRE(x > 0);
    return x;
}

int assertLine = 0;
int assertPositive(int x, int &evaluations)
{
    assertLine = __LINE__ + 1;
    UB_ASSERT((++evaluations, x > 0));
    return x;
}
} // namespace

TEST(UbAssert, PassingChecksLetTheCallerContinue)
{
    int evaluations = 0;
    EXPECT_EQ(requirePositive(3), 3);
    EXPECT_EQ(assertPositive(4, evaluations), 4);
#ifdef NDEBUG
    EXPECT_EQ(evaluations, 0);
#else
    EXPECT_EQ(evaluations, 1);
#endif
}

TEST(UbAssertDeathTest, RequireStopsNamingPlace)
{
    // Sets requireLine in this process before the report is built from it.
    requirePositive(1);
    const std::string report =
        "UbAssertTest\\.cpp:" + std::to_string(requireLine) + ": in requirePositive: check failed: x > 0";
    EXPECT_DEATH(requirePositive(-2), report);
}

TEST(UbAssertDeathTest, AssertStopsOnlyInDebug)
{
    int evaluations = 0;
    assertPositive(1, evaluations);
#ifdef NDEBUG
    EXPECT_EQ(assertPositive(-2, evaluations), -2);
    EXPECT_EQ(evaluations, 0);
#else
    const std::string report = "UbAssertTest\\.cpp:" + std::to_string(assertLine) + ": in assertPositive: check failed";
    EXPECT_DEATH(assertPositive(-2, evaluations), report);
#endif
}
