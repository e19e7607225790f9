#pragma once

#include "PointerDefinitions.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DistributionArray3D.h"
#include "LBM/D3Q27System.h"

//! Applies one boundary rule at one node. One clone per boundary node; the
//! set-up gives it node index, record, distributions, collision factor,
//! compressible switch and node array before the first applyBC.
class BCAlgorithm
{
public:
    using CalcFeqForDirFct = LBMReal (*)(const int &, const LBMReal &, const LBMReal &, const LBMReal &,
                                         const LBMReal &);
    using CalcMacrosFct    = void (*)(const LBMReal *const &, LBMReal &, LBMReal &, LBMReal &, LBMReal &);
    using CalcFeqFct = void (*)(LBMReal *const &, const LBMReal &, const LBMReal &, const LBMReal &, const LBMReal &);

    BCAlgorithm();
    virtual ~BCAlgorithm();

    //! the rules read and write the split esoteric-twist storage
    virtual void addDistributions(SPtr<DistributionArray3D> distArray);
    virtual SPtr<BCAlgorithm> clone() = 0;
    virtual void applyBC()            = 0;

    void setNodeIndex(int x1, int x2, int x3);
    void setBcPointer(SPtr<BoundaryConditions> bc);
    void setCollFactor(double cf);
    void setCompressible(bool c);
    void setBcArray(SPtr<BCArray3D> bcarray);
    SPtr<BCArray3D> getBcArray();

    //! algorithm type id (255 = none)
    unsigned char getType() const { return type; }
    bool isPreCollision() const { return preCollision; }

protected:
    // the block's pass applies the no-slip and velocity rules from their set-up
    friend class BCPass;

    //! refreshes the flagged directions when the flag word differs from the decoded one
    void decodeFlags(long long word)
    {
        if (word == decodedFlags) return;
        decodedFlags   = word;
        numFlaggedDirs = 0;
        for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d)
            if ((word >> (2 * d)) & 3) flaggedDirs[numFlaggedDirs++] = d;
    }

    //! the node's post-collision values and the addresses of its slots (see
    //! D3Q27EsoTwist3DSplittedVector::nodeSlots): a rule writes the value streaming into the
    //! node along d to *link[d]
    struct NodeSlots {
        LBMReal f[27];
        LBMReal *post[27];
        LBMReal *link[27];
    };

    void resolveNode(NodeSlots &n) const
    {
        storage->nodeSlots(x1, x2, x3, n.post, n.link);
        for (int d = 0; d < 27; ++d) n.f[d] = *n.post[d];
    }

    //! Skeleton of the rules on flagged links: where the flag word has a direction, resolves the
    //! node once, calls node(n) and then link(n, fdir, invDir) for each flagged direction.
    //! done(n) runs after the last link.
    template <class Node, class Link, class Done>
    void applyToFlaggedLinks(long long flags, Node &&node, Link &&link, Done &&done)
    {
        decodeFlags(flags);
        if (numFlaggedDirs == 0) return;
        NodeSlots n;
        resolveNode(n);
        node(n);
        for (int k = 0; k < numFlaggedDirs; ++k) link(n, flaggedDirs[k], D3Q27System::INVDIR[flaggedDirs[k]]);
        done(n);
    }
    template <class Node, class Link>
    void applyToFlaggedLinks(long long flags, Node &&node, Link &&link)
    {
        applyToFlaggedLinks(flags, node, link, [](NodeSlots &) {});
    }
    template <class Link>
    void applyToFlaggedLinks(long long flags, Link &&link)
    {
        applyToFlaggedLinks(
            flags, [](NodeSlots &) {}, link);
    }

    //! Interpolated bounce-back from post-collision values only: the population that returns
    //! to the node along the inverse of dir, for the wall at the fraction q of the link along dir.
    //! It blends the node's values of dir and its inverse with that of dir at the fluid node one
    //! link behind (x - c_dir), which streams into the node next.
    //! Where that node is not fluid, or a boundary cuts the link to it (its value is then the one
    //! this node's rule writes), the population is simply bounced back.
    //! wallTerm is the momentum the moving wall adds at the wall (0 at rest).
    LBMReal bounceBack(const NodeSlots &n, int dir, LBMReal q, LBMReal wallTerm) const
    {
        const int inv = D3Q27System::INVDIR[dir];
        return bounceBackLink(
            plainBounceBack(dir), n.f[dir], n.f[inv], [&] { return *n.link[inv]; }, q, wallTerm);
    }
    //! bounceBack along dir is plain at this node: outside the node array, or plainLink
    bool plainBounceBack(int dir) const
    {
        const int y1 = x1 - D3Q27System::DX1[dir], y2 = x2 - D3Q27System::DX2[dir], y3 = x3 - D3Q27System::DX3[dir];
        return !bcArray || y1 < 0 || y2 < 0 || y3 < 0 || !bcArray->validIndices(y1, y2, y3) ||
               plainLink(
                   bcArray->getCode(y1, y2, y3), [this] { return cutFlags(*bcPtr); }, dir);
    }
    //! the value of bounceBack: plain bounce-back or the blend; behind() gives the value of dir one
    //! link behind and is called for the blend only
    template <class Behind>
    static LBMReal bounceBackLink(bool plain, LBMReal fDir, LBMReal fInv, Behind &&behind, LBMReal q, LBMReal wallTerm)
    {
        return plain ? fDir - wallTerm : bounceBackValue(fDir, fInv, behind(), q, wallTerm);
    }
    //! the blend of bounceBack: fDir, fInv the node's values, behind the value of dir one link behind
    static LBMReal bounceBackValue(LBMReal fDir, LBMReal fInv, LBMReal behind, LBMReal q, LBMReal wallTerm)
    {
        return (q * (fDir + fInv) + (1.0 - q) * behind - wallTerm) / (1.0 + q);
    }
    //! bounceBack is plain along dir: the node one link behind has the code behindCode and is not
    //! fluid, or a boundary of the flags cut() (cutFlags of the record, asked for fluid nodes only)
    //! crosses the link from the node along the inverse of dir
    template <class Cut>
    static bool plainLink(int behindCode, Cut &&cut, int dir)
    {
        return !BCArray3D::isFluidCode(behindCode) || BoundaryConditions::isFlagSet(cut(), dir);
    }
    //! the flags of every kind of boundary in a record
    static long long cutFlags(const BoundaryConditions &bc)
    {
        return bc.noSlipFlags | bc.slipFlags | bc.velocityFlags | bc.densityFlags | bc.extraFlags;
    }

    bool compressible{ false };
    unsigned char type{ 255 };
    bool preCollision{ false };

    SPtr<BoundaryConditions> bcPtr;
    SPtr<DistributionArray3D> distributions;
    D3Q27EsoTwist3DSplittedVector *storage{ nullptr };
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
