#pragma once

#include <cstddef>
#include <vector>

#include "PointerDefinitions.h"

class BCAlgorithm;
class BCArray3D;
class BoundaryConditions;
class D3Q27EsoTwist3DSplittedVector;

//! One block's list of algorithms flattened for the pass: per node its storage index and record,
//! per flagged link its direction and the code index of the node behind it. No-slip, velocity and
//! non-equilibrium density nodes are applied here with direct array access, direct calls of the
//! compressible or incompressible macroscopic values and equilibria, and the rule classes' own
//! per-link expressions (their static linkValue, which their applyBC calls too); the other rules (and
//! velocity or density rules set up with other functions) run their own applyBC at their place in
//! the list. Built on first use after invalidate() or a change of the extents; a node whose flag
//! word differs from the one the list was built from runs its own applyBC and the list is rebuilt
//! on the next pass.
class BCPass
{
public:
    void invalidate() { valid = false; }
    void run(const std::vector<SPtr<BCAlgorithm>> &rules);

private:
    enum Kind : int { OTHER, NO_SLIP, VELOCITY, DENSITY };

    struct Node {
        Kind kind;
        BCAlgorithm *rule;
        const BoundaryConditions *bc;
        long long flags;
        std::ptrdiff_t base;
        std::ptrdiff_t zero;
        //! density: storage index of the neighbour the rule writes (-1: the rule writes nothing)
        std::ptrdiff_t target;
        int firstLink;
        int numLinks;
        //! velocity and density: the rule's macroscopic values and equilibria are the compressible ones
        bool compressible;
    };
    struct Link {
        int dir;
        //! code index of x + c_dir, -1 outside the node array or without one
        std::ptrdiff_t code;
    };

    //! the flag word a kind of node is applied from
    static long long flagsOf(Kind kind, const BoundaryConditions &bc);
    void build(const std::vector<SPtr<BCAlgorithm>> &rules);
    bool extentsUnchanged() const;
    void setStorage(D3Q27EsoTwist3DSplittedVector *s, BCArray3D *c);

    std::vector<Node> nodes;
    std::vector<Link> links;
    bool valid{ false };

    D3Q27EsoTwist3DSplittedVector *storage{ nullptr };
    BCArray3D *codes{ nullptr };
    std::size_t nx1{ 0 }, nx2{ 0 }, nx3{ 0 };
    std::size_t cx1{ 0 }, cx2{ 0 }, cx3{ 0 };
    std::ptrdiff_t sx{ 0 }, sy{ 0 }, sz{ 0 };
    // per direction d: array and offset of f[d] (post) and of the value streaming into the node along d (link)
    int postArray[27];
    std::ptrdiff_t postOffset[27];
    int linkArray[27];
    std::ptrdiff_t linkOffset[27];
};
