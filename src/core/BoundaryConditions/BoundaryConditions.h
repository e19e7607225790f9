/*
 * Stores what a boundary rule needs to know about one node and packs the flags of 26 directions
 * into one 64-bit word per kind. Adapters fill the record through the setters; the algorithms then
 * read the flag words, wall distances and wall values. Setters and getters for flags share
 * setFlagBits and getFlagField, so the bit layout is fixed in those two places. Direction numbers
 * index the flag fields, q and getBoundaryVelocity alike and must mean the same direction in each.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basics/utilities/UbException.h"

//! Boundary-condition record of one node: wall distance per direction, 2-bit
//! flags per direction in five words (value = option + 1), wall velocity,
//! density, normal and the type id of the algorithm that treats the node.
class BoundaryConditions
{
public:
    //! mask of one direction's field and bound on options
    static constexpr long long maxOptionVal = 3;
    //! algorithm type of a record without algorithm
    static constexpr unsigned char NO_ALGORITHM = 255;

    // Leaves the node without flags and without an algorithm; q and extraValues get their start
    // values in the constructor body.
    BoundaryConditions();
    virtual ~BoundaryConditions();

    virtual bool isEmpty() const;
    virtual bool hasBoundaryCondition() const;
    virtual bool hasBoundaryConditionFlag(const int &direction) const;
    virtual std::vector<std::string> getBCNames() const;
    virtual std::vector<long long> getBCFlags() const;

    //! field of a direction in a flag word (0 = no flag)
    static int getFlagField(long long word, int direction) { return int((word >> (2 * direction)) & maxOptionVal); }
    // Option 0 is stored as 1, so a direction flagged with the default option still differs from
    // an unflagged one.
    static bool isFlagSet(long long word, int direction) { return getFlagField(word, direction) != 0; }

    // Replaces one direction's field and keeps the others. Direction 3 with option 1 gives shift 6
    // and the value 2 << 6 = 128; setting option 0 afterwards clears the bits of 3 << 6 = 192 and
    // leaves 1 << 6 = 64.
    static void setFlagBits(long long &flag, const int &direction, const short &secOpt)
    {
        // Options 0 to 2 fit as 1 to 3. Option 3 would be stored as 4 and spill into the next
        // direction's field.
        if ((long long)secOpt >= maxOptionVal)
            throw UbException(UB_EXARGS, "error: option > " + std::to_string(maxOptionVal - 1));
        // The highest direction, 25, uses bits 50 and 51, so the shifted operands must be 64 bits
        // wide; an int would be too narrow from direction 16 on.
        const long long shift = 2 * (long long)direction;
        flag                  = ((long long)(secOpt + 1) << shift) | (flag & ~(maxOptionVal << shift));
    }

    // no-slip
    void setNoSlipBoundaryFlag(const int &direction, const short &secOpt = 0)
    {
        // Touches the no-slip word alone. A direction may be flagged in several words at once,
        // since setting one kind does not clear the others.
        setFlagBits(noSlipFlags, direction, secOpt);
    }
    bool hasNoSlipBoundary() const { return noSlipFlags != 0; }
    bool hasNoSlipBoundaryFlag(const int &direction) const { return isFlagSet(noSlipFlags, direction); }
    long long getNoSlipBoundary() const { return noSlipFlags; }
    // Replaces the flags of all directions at once, with no check of the fields.
    void setNoSlipBoundary(long long flags) { noSlipFlags = flags; }

    // slip
    void setSlipBoundaryFlag(const int &direction, const short &secOpt = 0)
    {
        setFlagBits(slipFlags, direction, secOpt);
    }
    bool hasSlipBoundary() const { return slipFlags != 0; }
    bool hasSlipBoundaryFlag(const int &direction) const { return isFlagSet(slipFlags, direction); }
    long long getSlipBoundary() const { return slipFlags; }
    void setSlipBoundary(long long flags) { slipFlags = flags; }

    // velocity
    void setVelocityBoundaryFlag(const int &direction, const short &secOpt = 0)
    {
        setFlagBits(velocityFlags, direction, secOpt);
    }
    bool hasVelocityBoundary() const { return velocityFlags != 0; }
    bool hasVelocityBoundaryFlag(const int &direction) const { return isFlagSet(velocityFlags, direction); }
    long long getVelocityBoundary() const { return velocityFlags; }
    void setVelocityBoundary(long long flags) { velocityFlags = flags; }

    // density
    void setDensityBoundaryFlag(const int &direction, const short &secOpt = 0)
    {
        setFlagBits(densityFlags, direction, secOpt);
    }
    bool hasDensityBoundary() const { return densityFlags != 0; }
    bool hasDensityBoundaryFlag(const int &direction) const { return isFlagSet(densityFlags, direction); }
    long long getDensityBoundary() const { return densityFlags; }
    void setDensityBoundary(long long flags) { densityFlags = flags; }

    // fifth kind, set by no adapter
    void setExtraBoundaryFlag(const int &direction, const short &secOpt = 0)
    {
        setFlagBits(extraFlags, direction, secOpt);
    }
    bool hasExtraBoundaryFlag(const int &direction) const { return isFlagSet(extraFlags, direction); }
    long long getExtraBoundary() const { return extraFlags; }
    void setExtraBoundary(long long flags) { extraFlags = flags; }

    // The direction is not checked and must be 0 to 25. DensityBCAdapter stores the distance under
    // the link direction and the flag under its opposite, and BCPass reads them as that pair.
    void setQ(const float &val, const int &direction) { q[direction] = val; }
    float getQ(const int &direction) const { return q[direction]; }

    void setBoundaryVelocityX1(const float &vx1) { boundaryVelocityX1 = vx1; }
    void setBoundaryVelocityX2(const float &vx2) { boundaryVelocityX2 = vx2; }
    void setBoundaryVelocityX3(const float &vx3) { boundaryVelocityX3 = vx3; }
    float getBoundaryVelocityX1() const { return boundaryVelocityX1; }
    float getBoundaryVelocityX2() const { return boundaryVelocityX2; }
    float getBoundaryVelocityX3() const { return boundaryVelocityX3; }
    //! wall-velocity term of a direction: 6 w_d (c_d . u); throws "unknown error" outside 0..25
    float getBoundaryVelocity(const int &direction) const;

    void setBoundaryDensity(const float &density) { boundaryDensity = density; }
    float getBoundaryDensity() const { return boundaryDensity; }

    // The index is not checked; the array has room for 0 to 4.
    void setExtraValue(int index, const float &val) { extraValues[index] = val; }
    float getExtraValue(int index) const { return extraValues[index]; }

    // The components are stored as given, without scaling to unit length.
    void setNormal(const float &nx1, const float &nx2, const float &nx3)
    {
        normalX1 = nx1;
        normalX2 = nx2;
        normalX3 = nx3;
    }
    float getNormalX1() const { return normalX1; }
    float getNormalX2() const { return normalX2; }
    float getNormalX3() const { return normalX3; }

    // 255 is taken by NO_ALGORITHM, which leaves 0 to 254 for real algorithm types.
    void setBcAlgorithmType(unsigned char type) { algorithmType = type; }
    unsigned char getBcAlgorithmType() const { return algorithmType; }

    // public for the checkpoint, which saves and restores every field
    float q[26];
    // Two bits per direction need 52 bits for 26 directions, which is why the words are long long.
    long long noSlipFlags{ 0 };
    long long slipFlags{ 0 };
    long long velocityFlags{ 0 };
    long long densityFlags{ 0 };
    long long extraFlags{ 0 };
    float boundaryVelocityX1{ 0.f };
    float boundaryVelocityX2{ 0.f };
    float boundaryVelocityX3{ 0.f };
    float boundaryDensity{ 0.f };
    // Has no initializer here; the constructor sets the five values to zero.
    float extraValues[5];
    float normalX1{ 0.f };
    float normalX2{ 0.f };
    float normalX3{ 0.f };
    unsigned char algorithmType{ NO_ALGORITHM };
};

// s is the dot product of direction and wall velocity, k six times the lattice weight: 6 * 2/27 =
// 4/9 on the axes, 6 * 1/54 = 1/9 on the edges and 6 * 1/216 = 1/36 on the corners. For direction
// 6 and u = (0.09, 0.18, 0), s = 0.27 and the result is 0.03.
inline float BoundaryConditions::getBoundaryVelocity(const int &direction) const
{
    const float u1 = boundaryVelocityX1, u2 = boundaryVelocityX2, u3 = boundaryVelocityX3;
    float s;
    // Kept in double so that the factor is not rounded to float before the product is.
    double k;
    switch (direction) {
        // Directions 0 to 5 are the axes. Up to 17 a direction and its opposite are an even number
        // and the next odd one, so their results differ just in sign.
        case 0:
            s = u1;
            k = 4.0 / 9.0;
            break;
        case 1:
            s = -u1;
            k = 4.0 / 9.0;
            break;
        case 2:
            s = u2;
            k = 4.0 / 9.0;
            break;
        case 3:
            s = -u2;
            k = 4.0 / 9.0;
            break;
        case 4:
            s = u3;
            k = 4.0 / 9.0;
            break;
        case 5:
            s = -u3;
            k = 4.0 / 9.0;
            break;
        // From here to 17 two components are non-zero, in the order x1-x2, x1-x3, x2-x3.
        case 6:
            s = u1 + u2;
            k = 1.0 / 9.0;
            break;
        case 7:
            s = -u1 - u2;
            k = 1.0 / 9.0;
            break;
        case 8:
            s = u1 - u2;
            k = 1.0 / 9.0;
            break;
        case 9:
            s = -u1 + u2;
            k = 1.0 / 9.0;
            break;
        case 10:
            s = u1 + u3;
            k = 1.0 / 9.0;
            break;
        case 11:
            s = -u1 - u3;
            k = 1.0 / 9.0;
            break;
        case 12:
            s = u1 - u3;
            k = 1.0 / 9.0;
            break;
        case 13:
            s = -u1 + u3;
            k = 1.0 / 9.0;
            break;
        case 14:
            s = u2 + u3;
            k = 1.0 / 9.0;
            break;
        case 15:
            s = -u2 - u3;
            k = 1.0 / 9.0;
            break;
        case 16:
            s = u2 - u3;
            k = 1.0 / 9.0;
            break;
        case 17:
            s = -u2 + u3;
            k = 1.0 / 9.0;
            break;
        // The corners are not numbered in neighbouring pairs: opposite directions add up to 43, as
        // 18 and 25 or 21 and 22 do.
        case 18:
            s = u1 + u2 + u3;
            k = 1.0 / 36.0;
            break;
        case 19:
            s = -u1 + u2 + u3;
            k = 1.0 / 36.0;
            break;
        case 20:
            s = u1 - u2 + u3;
            k = 1.0 / 36.0;
            break;
        case 21:
            s = -u1 - u2 + u3;
            k = 1.0 / 36.0;
            break;
        case 22:
            s = u1 + u2 - u3;
            k = 1.0 / 36.0;
            break;
        case 23:
            s = -u1 + u2 - u3;
            k = 1.0 / 36.0;
            break;
        case 24:
            s = u1 - u2 - u3;
            k = 1.0 / 36.0;
            break;
        case 25:
            s = -u1 - u2 - u3;
            k = 1.0 / 36.0;
            break;
        // Throwing here also ensures that s and k have been set when the product is formed.
        default: throw UbException(UB_EXARGS, "unknown error");
    }
    return (float)(k * (double)s);
}
