#pragma once

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Data/D3Q27EsoTwist3DSplittedVector.h"

//! Storage for rule tests: the test sets per node the values getDistribution reads (pre) or
//! those getDistributionInv reads (post); load() puts them into the storage and keeps that
//! state, against which the rule's writes are checked.
class ProbeDistributions final : public D3Q27EsoTwist3DSplittedVector
{
public:
    //! how a write is read back: getDistributionInvForDirection or getDistributionForDirection
    enum Kind { FOR_DIRECTION, INV_FOR_DIRECTION };

    ProbeDistributions(size_t nx1, size_t nx2, size_t nx3)
        : D3Q27EsoTwist3DSplittedVector(nx1, nx2, nx3, 0.0), preValues(nx1 * nx2 * nx3), postValues(nx1 * nx2 * nx3),
          preSet(nx1 * nx2 * nx3, false), postSet(nx1 * nx2 * nx3, false)
    {}

    std::array<LBMReal, 27> &pre(size_t x1, size_t x2, size_t x3)
    {
        preSet[index(x1, x2, x3)] = true;
        return preValues[index(x1, x2, x3)];
    }
    std::array<LBMReal, 27> &post(size_t x1, size_t x2, size_t x3)
    {
        postSet[index(x1, x2, x3)] = true;
        return postValues[index(x1, x2, x3)];
    }

    //! the values set into the storage; a node holds either pre or post values
    void load()
    {
        for (size_t x3 = 0; x3 < getNX3(); ++x3)
            for (size_t x2 = 0; x2 < getNX2(); ++x2)
                for (size_t x1 = 0; x1 < getNX1(); ++x1) {
                    const size_t k = index(x1, x2, x3);
                    ASSERT_FALSE(preSet[k] && postSet[k]) << "pre and post values share the slots";
                    if (postSet[k]) setDistribution(postValues[k].data(), x1, x2, x3);
                    if (preSet[k]) setDistributionInv(preValues[k].data(), x1, x2, x3);
                }
        loaded = raw(*this);
    }

    //! value of a write of the kind, read back from the storage
    LBMReal stored(size_t x1, size_t x2, size_t x3, int direction, Kind kind)
    {
        return kind == FOR_DIRECTION ? getDistributionInvForDirection(x1, x2, x3, direction)
                                     : getDistributionForDirection(x1, x2, x3, direction);
    }

    //! a storage in the state load() left
    SPtr<D3Q27EsoTwist3DSplittedVector> loadedCopy() const
    {
        auto copy = std::make_shared<D3Q27EsoTwist3DSplittedVector>(getNX1(), getNX2(), getNX3(), 0.0);
        setRaw(*copy, loaded);
        return copy;
    }

    std::vector<LBMReal> current() { return raw(*this); }

    //! a slot that differs from the loaded state, named as the post-collision value of the
    //! direction at the node
    struct Write {
        size_t x1, x2, x3;
        int direction;
        LBMReal value;
    };
    //! the changed slots in ascending order of direction, then of node
    std::vector<Write> changes()
    {
        const std::vector<LBMReal> now = current();
        LBMReal *const l               = getLocalDistributions()->getDataVector().data();
        LBMReal *const nl              = getNonLocalDistributions()->getDataVector().data();
        LBMReal *const z               = getZeroDistributions()->getDataVector().data();
        const size_t nL                = getLocalDistributions()->getDataVector().size();
        const size_t nNL               = getNonLocalDistributions()->getDataVector().size();
        auto rawIndex                  = [&](const LBMReal *p) {
            if (p >= l && p < l + nL) return (size_t)(p - l);
            if (p >= nl && p < nl + nNL) return nL + (size_t)(p - nl);
            return nL + nNL + (size_t)(p - z);
        };
        std::vector<Write> found;
        std::vector<bool> named(now.size(), false);
        for (int d = 0; d < 27; ++d)
            for (size_t x3 = 0; x3 < getNX3(); ++x3)
                for (size_t x2 = 0; x2 < getNX2(); ++x2)
                    for (size_t x1 = 0; x1 < getNX1(); ++x1) {
                        LBMReal *post[27], *link[27];
                        nodeSlots(x1, x2, x3, post, link);
                        const size_t k = rawIndex(post[d]);
                        named[k]       = true;
                        if (now[k] != loaded[k]) found.push_back({ x1, x2, x3, d, now[k] });
                    }
        for (size_t k = 0; k < now.size(); ++k)
            if (!named[k] && now[k] != loaded[k]) ADD_FAILURE() << "a slot outside the nodes changed";
        return found;
    }

    //! every slot of the storage
    static std::vector<LBMReal> raw(D3Q27EsoTwist3DSplittedVector &d)
    {
        const auto &l  = d.getLocalDistributions()->getDataVector();
        const auto &nl = d.getNonLocalDistributions()->getDataVector();
        const auto &z  = d.getZeroDistributions()->getDataVector();
        std::vector<LBMReal> all(l.begin(), l.end());
        all.insert(all.end(), nl.begin(), nl.end());
        all.insert(all.end(), z.begin(), z.end());
        return all;
    }

private:
    size_t index(size_t x1, size_t x2, size_t x3) const { return x1 + getNX1() * (x2 + getNX2() * x3); }

    static void setRaw(D3Q27EsoTwist3DSplittedVector &d, const std::vector<LBMReal> &all)
    {
        auto &l  = d.getLocalDistributions()->getDataVector();
        auto &nl = d.getNonLocalDistributions()->getDataVector();
        auto &z  = d.getZeroDistributions()->getDataVector();
        auto it  = all.begin();
        std::copy(it, it + (std::ptrdiff_t)l.size(), l.begin());
        it += (std::ptrdiff_t)l.size();
        std::copy(it, it + (std::ptrdiff_t)nl.size(), nl.begin());
        it += (std::ptrdiff_t)nl.size();
        std::copy(it, it + (std::ptrdiff_t)z.size(), z.begin());
    }

    std::vector<std::array<LBMReal, 27>> preValues;
    std::vector<std::array<LBMReal, 27>> postValues;
    std::vector<bool> preSet, postSet;
    std::vector<LBMReal> loaded;
};
