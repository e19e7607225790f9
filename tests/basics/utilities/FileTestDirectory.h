#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

/// The whole content of a file.
inline std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Gives every test an empty directory of its own, named after its suite and itself.
class FileTestDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir                             = std::filesystem::path(info->test_suite_name()) / info->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};
