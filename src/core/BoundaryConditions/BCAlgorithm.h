#pragma once

#include "PointerDefinitions.h"
#include "LBM/D3Q27System.h"

class BoundaryConditions;
class BCArray3D;
class DistributionArray3D;

//! Applies one boundary rule at one node. One clone per boundary node; the
//! set-up gives it node index, record, distributions, collision factor,
//! compressible switch and node array before the first applyBC.
class BCAlgorithm
{
public:
    using CalcFeqForDirFct = LBMReal (*)(const int &, const LBMReal &, const LBMReal &, const LBMReal &,
                                         const LBMReal &);
    using CalcMacrosFct    = void (*)(const LBMReal *const &, LBMReal &, LBMReal &, LBMReal &, LBMReal &);
    using CalcFeqFct       = void (*)(LBMReal *const &, const LBMReal &, const LBMReal &, const LBMReal &,
                                const LBMReal &);

    BCAlgorithm();
    virtual ~BCAlgorithm();

    virtual void addDistributions(SPtr<DistributionArray3D> distArray) = 0;
    virtual SPtr<BCAlgorithm> clone() = 0;
    virtual void applyBC() = 0;

    void setNodeIndex(int x1, int x2, int x3);
    void setBcPointer(SPtr<BoundaryConditions> bc);
    //! refuses 1 for algorithms that rebuild the pre-collision value by dividing by (1 - collFactor)
    void setCollFactor(double cf);
    void setCompressible(bool c);
    void setBcArray(SPtr<BCArray3D> bcarray);
    SPtr<BCArray3D> getBcArray();

    //! algorithm type id (255 = none)
    unsigned char getType() const { return type; }
    bool isPreCollision() const { return preCollision; }

protected:
    //! refreshes the flagged directions when the flag word differs from the decoded one
    void decodeFlags(long long word)
    {
        if (word == decodedFlags)
            return;
        decodedFlags = word;
        numFlaggedDirs = 0;
        for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d)
            if ((word >> (2 * d)) & 3)
                flaggedDirs[numFlaggedDirs++] = d;
    }

    bool compressible{ false };
    unsigned char type{ 255 };
    bool preCollision{ false };
    //! the rule divides by (1 - collFactor)
    bool dividesByOneMinusCollFactor{ false };

    SPtr<BoundaryConditions> bcPtr;
    SPtr<DistributionArray3D> distributions;
    SPtr<BCArray3D> bcArray;

    double collFactor{ 0.0 };
    int x1{ 0 }, x2{ 0 }, x3{ 0 };

    double compressibleFactor{ 0.0 };
    CalcFeqForDirFct calcFeqsForDirFct{ nullptr };
    CalcMacrosFct calcMacrosFct{ nullptr };
    CalcFeqFct calcFeqFct{ nullptr };

    // directions flagged in the algorithm's flag word, decoded once per change of the word
    long long decodedFlags{ -1 };
    int numFlaggedDirs{ 0 };
    int flaggedDirs[26];
};
