#pragma once

#include <cstdlib>
#include <ctime>

namespace UbRandom
{
/// lower + rand() % (upper - lower + 1); the C generator is seeded with the
/// current time on the first call of the process.
inline int rand(int lower, int upper)
{
    static bool seeded = false;
    if (!seeded) {
        std::srand(static_cast<unsigned int>(std::time(nullptr)));
        seeded = true;
    }
    const long long range = static_cast<long long>(upper) - lower + 1;
    return static_cast<int>(lower + std::rand() % range);
}
} // namespace UbRandom
