/*
 * Checks the resident memory reading, given in bytes, first for the running process around a large
 * allocation, then for small status files passed by path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Utilities/MemoryUtil.h"

namespace fs = std::filesystem;

TEST(MemoryUtil, residentMemoryFollowsAllocation)
{
    const long long before = Utilities::getPhysMemUsedByMe();
    ASSERT_GT(before, 0);
    EXPECT_EQ(before % 1024, 0);

    const std::size_t bytes = 256u << 20;
    std::vector<char> block(bytes);
    // Writing to the block makes its pages resident; the bound below asks for 192 of the 256 MiB,
    // which leaves slack for other changes in the process.
    std::memset(block.data(), 1, bytes);
    const long long after = Utilities::getPhysMemUsedByMe();
    EXPECT_GT(after - before, static_cast<long long>(bytes) * 3 / 4);
    EXPECT_EQ(block[bytes / 2], 1);
}

TEST(MemoryUtil, statusFiles)
{
    struct Case {
        const char *name;
        const char *content; // null: no such file
        // In bytes: 1234 kB gives 1263616, while a file without VmRSS, an empty one or a missing
        // one gives -1024.
        long long expected;
    };
    const Case cases[] = {
        { "normal", "Name:\tx\nVmPeak:\t 99 kB\nVmRSS:\t    1234 kB\nVmData:\t 7 kB\n", 1234LL * 1024 },
        { "noRss", "Name:\tx\nVmSize:\t 5 kB\n", -1024 },
        { "empty", "", -1024 },
        { "missing", nullptr, -1024 },
    };
    const fs::path dir = "MemoryUtilTest";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const Case &c : cases) {
        const fs::path file = dir / c.name;
        if (c.content) std::ofstream(file.string()) << c.content;
        EXPECT_EQ(Utilities::getPhysMemUsedByMe(file.string()), c.expected) << c.name;
    }
}
