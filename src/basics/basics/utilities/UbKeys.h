/*
 * Combines three values into one key that can serve in ordered containers such as std::map.
 */
#pragma once

/// Keys of several values with a lexicographic strict ordering.
namespace UbKeys
{
template <typename T1, typename T2 = T1, typename T3 = T1>
class Key3
{
public:
    // Value-initialises the members, so built-in numbers start at 0.
    Key3() : t1(), t2(), t3() {}
    Key3(const T1 &a1, const T2 &a2, const T3 &a3) : t1(a1), t2(a2), t3(a3) {}

    const T1 &getV1() const { return t1; }
    const T2 &getV2() const { return t2; }
    const T3 &getV3() const { return t3; }

    bool operator<(const Key3 &k) const
    {
        if (t1 < k.t1) return true;
        // Later values count only on a tie: (1, 9, 9) comes before (2, 0, 0).
        if (k.t1 < t1) return false;
        if (t2 < k.t2) return true;
        if (k.t2 < t2) return false;
        return t3 < k.t3;
    }
    bool operator==(const Key3 &k) const { return t1 == k.t1 && t2 == k.t2 && t3 == k.t3; }
    bool operator!=(const Key3 &k) const { return !(*this == k); }

private:
    T1 t1;
    T2 t2;
    T3 t3;
};
} // namespace UbKeys
