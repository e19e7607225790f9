#pragma once

#include <cstdint>
#include <vector>

namespace Kd
{
/// Set of the triangles (keyed by their three vertex indexes) already tested by one ray query.
/// Open addressing with a generation stamp: clear() is O(1) and keeps the storage, so a set
/// reused across queries allocates only when a query tests more triangles than any before.
class TriFaceKeySet final
{
public:
    void clear()
    {
        count = 0;
        if (++stamp == 0) { // stamp wrapped: forget all old entries explicitly
            for (Slot &s : slots) s.stamp = 0;
            stamp = 1;
        }
    }

    /// True when the key was not in the set (it is then inserted).
    bool insert(const int &n1, const int &n2, const int &n3)
    {
        if (2 * (count + 1) > slots.size()) grow();
        const std::size_t mask = slots.size() - 1;
        std::size_t i          = hash(n1, n2, n3) & mask;
        while (slots[i].stamp == stamp) {
            if (slots[i].n1 == n1 && slots[i].n2 == n2 && slots[i].n3 == n3) return false;
            i = (i + 1) & mask;
        }
        slots[i] = Slot{ n1, n2, n3, stamp };
        ++count;
        return true;
    }

    bool contains(const int &n1, const int &n2, const int &n3) const
    {
        if (slots.empty()) return false;
        const std::size_t mask = slots.size() - 1;
        std::size_t i          = hash(n1, n2, n3) & mask;
        while (slots[i].stamp == stamp) {
            if (slots[i].n1 == n1 && slots[i].n2 == n2 && slots[i].n3 == n3) return true;
            i = (i + 1) & mask;
        }
        return false;
    }

    std::size_t size() const { return count; }

private:
    struct Slot {
        int n1;
        int n2;
        int n3;
        std::uint32_t stamp;
    };

    static std::size_t hash(const int &n1, const int &n2, const int &n3)
    {
        std::uint64_t h = static_cast<std::uint32_t>(n1);
        h               = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(n2);
        h               = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(n3);
        h *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 17);
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots);
        slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{ 0, 0, 0, 0 });
        const std::uint32_t current = stamp;
        stamp                       = 1;
        count                       = 0;
        const std::size_t mask      = slots.size() - 1;
        for (const Slot &s : old) {
            if (s.stamp != current) continue;
            std::size_t i = hash(s.n1, s.n2, s.n3) & mask;
            while (slots[i].stamp == stamp) i = (i + 1) & mask;
            slots[i] = Slot{ s.n1, s.n2, s.n3, stamp };
            ++count;
        }
    }

    std::vector<Slot> slots;
    std::size_t count{ 0 };
    std::uint32_t stamp{ 1 };
};
} // namespace Kd
