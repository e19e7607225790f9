/*
 * Builds fixed-size records at compile time by nesting pairs. UbTuple peels off its first type and
 * derives from a pair of that value and the base of the remaining tuple, until the two-value or
 * one-value specialisation ends the recursion. val computes the way through the nested pairs from
 * the position and the element count, and returns a reference into the record. makeUbTuple deduces
 * the types from its arguments.
 */
#pragma once

#include <string>

/// Filler for the unused places of a UbTuple.
class UbNullT
{};

/// A pair of two values.
template <typename T1, typename T2>
class UbDuo
{
public:
    using Type1 = T1;
    using Type2 = T2;

    // Value-initialises both parts, so a default UbTupleInt3 holds three zeros.
    UbDuo() : value1(), value2() {}
    UbDuo(const T1 &a, const T2 &b) : value1(a), value2(b) {}
    UbDuo(const UbDuo &)            = default;
    UbDuo &operator=(const UbDuo &) = default;

    T1 value1;
    T2 value2;
};

/// Fixed-size record of up to eight values, laid out as nested UbDuo pairs:
/// (A, (B, (C, D))) for four values. Elements are read and written by
/// val<N>(tuple), N counting from 1.
template <typename P1, typename P2 = UbNullT, typename P3 = UbNullT, typename P4 = UbNullT, typename P5 = UbNullT,
          typename P6 = UbNullT, typename P7 = UbNullT, typename P8 = UbNullT>
class UbTuple : public UbDuo<P1, typename UbTuple<P2, P3, P4, P5, P6, P7, P8, UbNullT>::BaseT>
{
public:
    using RestT                = UbTuple<P2, P3, P4, P5, P6, P7, P8, UbNullT>;
    using BaseT                = UbDuo<P1, typename RestT::BaseT>;
    // For four values this adds up as 1 + (1 + 2) = 4, the 2 coming from the specialisation for
    // pairs.
    static constexpr int count = 1 + RestT::count;

    UbTuple() = default;
    // The rest is built as a tuple of its own and then copied into value2 through its base class.
    // Unused places travel along as UbNullT fillers.
    UbTuple(const P1 &a1, const P2 &a2, const P3 &a3 = P3(), const P4 &a4 = P4(), const P5 &a5 = P5(),
            const P6 &a6 = P6(), const P7 &a7 = P7(), const P8 &a8 = P8())
        : BaseT(a1, RestT(a2, a3, a4, a5, a6, a7, a8))
    {}
};

// Ends the recursion with the last two values side by side in one pair. Without it the nesting
// would go one level deeper, and the last element would not be the value2 that element expects.
template <typename P1, typename P2>
class UbTuple<P1, P2, UbNullT, UbNullT, UbNullT, UbNullT, UbNullT, UbNullT> : public UbDuo<P1, P2>
{
public:
    using BaseT                = UbDuo<P1, P2>;
    static constexpr int count = 2;

    UbTuple() = default;
    // The ignored parameters are needed because the general constructor passes on seven arguments
    // whatever the length of the tuple.
    UbTuple(const P1 &a1, const P2 &a2, const UbNullT & = UbNullT(), const UbNullT & = UbNullT(),
            const UbNullT & = UbNullT(), const UbNullT & = UbNullT(), const UbNullT & = UbNullT(),
            const UbNullT & = UbNullT())
        : BaseT(a1, a2)
    {}
};

// A single value is more specialised than the two-value form, which would match as well with
// UbNullT as its second type.
template <typename P1>
class UbTuple<P1, UbNullT, UbNullT, UbNullT, UbNullT, UbNullT, UbNullT, UbNullT> : public UbDuo<P1, UbNullT>
{
public:
    using BaseT                = UbDuo<P1, UbNullT>;
    static constexpr int count = 1;

    UbTuple() = default;
    explicit UbTuple(const P1 &a1) : BaseT(a1, UbNullT()) {}
};

namespace UbTupleDetail
{
// Follows value2 the given number of times, dropping one leading element per step. D is deduced
// with its constness, so a const tuple yields a const reference.
template <int Steps>
struct Walk {
    template <typename D>
    static auto &get(D &d)
    {
        return Walk<Steps - 1>::get(d.value2);
    }
};
// Zero steps end the recursion and hand back the pair that was reached.
template <>
struct Walk<0> {
    template <typename D>
    static D &get(D &d)
    {
        return d;
    }
};

// Elements before the last are the value1 of their pair, the last is the value2 of the innermost
// pair. With four values, N = 3 takes two steps to (C, D) and reads value1; N = 4 takes the same
// two steps and reads value2.
template <int N, int Count, typename D>
auto &element(D &d)
{
    static_assert(N >= 1 && N <= Count, "UbTuple: position out of range");
    // A single value is also the last one, but sits in value1; the other branch would ask for -1
    // steps.
    if constexpr (Count == 1 || N < Count)
        return Walk<N - 1>::get(d).value1;
    else
        return Walk<Count - 2>::get(d).value2;
}
} // namespace UbTupleDetail

/// Element N (from 1) of a tuple.
template <int N, typename P1, typename P2, typename P3, typename P4, typename P5, typename P6, typename P7, typename P8>
auto &val(UbTuple<P1, P2, P3, P4, P5, P6, P7, P8> &t)
{
    using TupleT = UbTuple<P1, P2, P3, P4, P5, P6, P7, P8>;
    // The reference points into t, so val<2>(t) = 5 changes the tuple, and it must not outlive it.
    return UbTupleDetail::element<N, TupleT::count>(static_cast<typename TupleT::BaseT &>(t));
}

template <int N, typename P1, typename P2, typename P3, typename P4, typename P5, typename P6, typename P7, typename P8>
const auto &val(const UbTuple<P1, P2, P3, P4, P5, P6, P7, P8> &t)
{
    using TupleT = UbTuple<P1, P2, P3, P4, P5, P6, P7, P8>;
    return UbTupleDetail::element<N, TupleT::count>(static_cast<const typename TupleT::BaseT &>(t));
}

/// Element N (1 or 2) of a pair.
template <int N, typename T1, typename T2>
auto &val(UbDuo<T1, T2> &d)
{
    // A UbTuple also derives from UbDuo, but it goes to the tuple overload, as an exact match
    // beats a conversion to the base class.
    static_assert(N == 1 || N == 2, "UbDuo: position out of range");
    if constexpr (N == 1)
        return d.value1;
    else
        return d.value2;
}

template <int N, typename T1, typename T2>
const auto &val(const UbDuo<T1, T2> &d)
{
    static_assert(N == 1 || N == 2, "UbDuo: position out of range");
    if constexpr (N == 1)
        return d.value1;
    else
        return d.value2;
}

// The element types are those of the arguments: makeUbTuple(1, 2.0) gives UbTuple<int, double>.
// There are overloads for two, three, four, six and eight values.
template <typename T1, typename T2>
UbTuple<T1, T2> makeUbTuple(const T1 &a1, const T2 &a2)
{
    return UbTuple<T1, T2>(a1, a2);
}
template <typename T1, typename T2, typename T3>
UbTuple<T1, T2, T3> makeUbTuple(const T1 &a1, const T2 &a2, const T3 &a3)
{
    return UbTuple<T1, T2, T3>(a1, a2, a3);
}
template <typename T1, typename T2, typename T3, typename T4>
UbTuple<T1, T2, T3, T4> makeUbTuple(const T1 &a1, const T2 &a2, const T3 &a3, const T4 &a4)
{
    return UbTuple<T1, T2, T3, T4>(a1, a2, a3, a4);
}
template <typename T1, typename T2, typename T3, typename T4, typename T5, typename T6>
UbTuple<T1, T2, T3, T4, T5, T6> makeUbTuple(const T1 &a1, const T2 &a2, const T3 &a3, const T4 &a4, const T5 &a5,
                                            const T6 &a6)
{
    return UbTuple<T1, T2, T3, T4, T5, T6>(a1, a2, a3, a4, a5, a6);
}
template <typename T1, typename T2, typename T3, typename T4, typename T5, typename T6, typename T7, typename T8>
UbTuple<T1, T2, T3, T4, T5, T6, T7, T8> makeUbTuple(const T1 &a1, const T2 &a2, const T3 &a3, const T4 &a4,
                                                    const T5 &a5, const T6 &a6, const T7 &a7, const T8 &a8)
{
    return UbTuple<T1, T2, T3, T4, T5, T6, T7, T8>(a1, a2, a3, a4, a5, a6, a7, a8);
}

using UbTupleInt2    = UbTuple<int, int>;
using UbTupleInt3    = UbTuple<int, int, int>;
using UbTupleInt4    = UbTuple<int, int, int, int>;
using UbTupleInt6    = UbTuple<int, int, int, int, int, int>;
using UbTupleInt8    = UbTuple<int, int, int, int, int, int, int, int>;
using UbTupleUInt8   = UbTuple<unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int,
                             unsigned int, unsigned int>;
using UbTupleFloat2  = UbTuple<float, float>;
using UbTupleFloat3  = UbTuple<float, float, float>;
using UbTupleFloat4  = UbTuple<float, float, float, float>;
using UbTupleDouble2 = UbTuple<double, double>;
using UbTupleDouble3 = UbTuple<double, double, double>;
using UbTupleDouble4 = UbTuple<double, double, double, double>;
using UbTupleDouble6 = UbTuple<double, double, double, double, double, double>;
using UbTupleBool3   = UbTuple<bool, bool, bool>;
