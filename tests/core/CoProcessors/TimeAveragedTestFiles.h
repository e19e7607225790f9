#pragma once

// Output directories and file contents of the time-average tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Parallel/MPICommunicator.h"

namespace tav_test
{
inline SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }

//! An empty directory of this test and process count, below the working directory.
inline std::string freshDir(const std::string &name)
{
    const std::string d =
        (std::filesystem::current_path() / ("tav_out_np" + std::to_string(comm()->getNumberOfProcesses())) / name)
            .string();
    if (comm()->isRoot()) std::filesystem::remove_all(d);
    comm()->barrier();
    return d;
}

inline std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace tav_test
