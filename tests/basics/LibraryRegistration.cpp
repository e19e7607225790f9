// Registers the library's geometry creators and writers once for the whole test program,
// as a program does at its start.
#include <gtest/gtest.h>

#include "basics/writer/registerWbWriters.h"
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"

namespace
{
class LibraryRegistration final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        registerWbWriters();
        registerGbObject3DCreators();
    }
};

[[maybe_unused]] ::testing::Environment *const registration =
    ::testing::AddGlobalTestEnvironment(new LibraryRegistration);
} // namespace
