/*
 * Applies the post-collision rules of a block from a flat list, so that the common kinds need no
 * applyBC call of their own. build sorts the rules into directly handled kinds and OTHER and
 * stores node indices and flagged links; run walks that list in rule order and writes the new
 * distributions. Both rest on the direction tables of setStorage, which are set from the first
 * usable rule before a node index is formed. A list is reused while it is valid and the extents
 * stay the same.
 */
#include "BoundaryConditions/BCPass.h"

#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/EsoTwistD3Q27System.h"
#include "LBM/D3Q27System.h"

using namespace D3Q27System;

// The last branch returns the density flags for OTHER too, so callers sort out OTHER nodes before
// asking.
long long BCPass::flagsOf(Kind kind, const BoundaryConditions &bc)
{
    return kind == NO_SLIP ? bc.noSlipFlags : kind == VELOCITY ? bc.velocityFlags : bc.densityFlags;
}

void BCPass::setStorage(D3Q27EsoTwist3DSplittedVector *s, BCArray3D *c)
{
    using namespace EsoTwistD3Q27System;
    storage = s;
    codes   = c;
    nx1     = s->getNX1();
    nx2     = s->getNX2();
    nx3     = s->getNX3();
    cx1     = c ? c->getNX1() : 0;
    cx2     = c ? c->getNX2() : 0;
    cx3     = c ? c->getNX3() : 0;
    // strides of the 13-slot arrays, as D3Q27EsoTwist3DSplittedVector::nodeSlots
    sx = 13;
    // A row spans nx1 + 1 nodes, one more than the extent. With nx1 = nx2 = 10 the strides are sx
    // = 13, sy = 143 and sz = 1573.
    sy = 13 * (std::ptrdiff_t)(nx1 + 1);
    sz = sy * (std::ptrdiff_t)(nx2 + 1);
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
        // f[d] after the collision lies in the slot of INVDIR[d], the incoming value of d in the
        // slot of d one node further along d. That step is folded into linkOffset, so run adds a
        // single offset to the node's base.
        postArray[d]  = etSLOT[INVDIR[d]].array;
        postOffset[d] = etOffset(INVDIR[d], sx, sy, sz);
        linkArray[d]  = etSLOT[d].array;
        linkOffset[d] = etOffset(d, sx, sy, sz) + (DX1[d] * sx + DX2[d] * sy + DX3[d] * sz);
    }
    postArray[ZERO]  = etREST;
    postOffset[ZERO] = 0;
    linkArray[ZERO]  = etREST;
    linkOffset[ZERO] = 0;
}

bool BCPass::extentsUnchanged() const
{
    // Without a storage the list holds nothing but OTHER nodes, which use no stored index.
    if (!storage) return true;
    // Sizes alone are compared, so exchanging an array for one of equal size has to be announced
    // through invalidate().
    if (storage->getNX1() != nx1 || storage->getNX2() != nx2 || storage->getNX3() != nx3) return false;
    return !codes || (codes->getNX1() == cx1 && codes->getNX2() == cx2 && codes->getNX3() == cx3);
}

// The list keeps plain pointers to the rules and their records and owns neither, so it must be
// invalidated when the rule list changes.
void BCPass::build(const std::vector<SPtr<BCAlgorithm>> &rules)
{
    nodes.clear();
    links.clear();
    storage = nullptr;
    codes   = nullptr;
    for (const SPtr<BCAlgorithm> &ptr : rules) {
        BCAlgorithm &rule = *ptr;
        Node node{ OTHER, &rule, nullptr, 0, 0, 0, -1, (int)links.size(), 0, false };
        if (dynamic_cast<NoSlipBCAlgorithm *>(&rule))
            node.kind = NO_SLIP;
        else if (dynamic_cast<VelocityBCAlgorithm *>(&rule))
            node.kind = VELOCITY;
        else if (dynamic_cast<NonEqDensityBCAlgorithm *>(&rule))
            node.kind = DENSITY;
        // Storage and record are dereferenced below; a rule that lacks one of them is left to its
        // own applyBC.
        if (node.kind != OTHER && (!rule.storage || !rule.bcPtr)) node.kind = OTHER;
        if (node.kind != OTHER && !storage) setStorage(rule.storage, rule.bcArray.get());
        // The tables describe one storage and one code array, fixed by the first usable rule. A
        // rule that works on others falls back to applyBC.
        if (node.kind != OTHER && (rule.storage != storage || rule.bcArray.get() != codes)) node.kind = OTHER;
        if (node.kind == VELOCITY || node.kind == DENSITY) {
            // called directly rather than through the rule's pointers, per node
            node.compressible =
                rule.calcMacrosFct == &calcCompMacroscopicValues && rule.calcFeqsForDirFct == &getCompFeqForDirection;
            const bool incompressible = rule.calcMacrosFct == &calcIncompMacroscopicValues &&
                                        rule.calcFeqsForDirFct == &getIncompFeqForDirection;
            // Both function pointers must belong to the same model; a mixed pair or another
            // function keeps the rule's own applyBC.
            if (!node.compressible && !incompressible) node.kind = OTHER;
        }
        if (node.kind == OTHER) {
            nodes.push_back(node);
            continue;
        }
        const BoundaryConditions &bc = *rule.bcPtr;
        node.bc                      = &bc;
        node.flags                   = flagsOf(node.kind, bc);
        const int x1 = rule.x1, x2 = rule.x2, x3 = rule.x3;
        node.base = sx * x1 + sy * x2 + sz * x3;
        // Rest values lie one per node, without the 13 slots and the extra node per row, and need
        // an index of their own. With nx1 = nx2 = 10, node (2,3,1) has zero = 2 + 10 * (3 + 10 *
        // 1) = 132 but base = 26 + 429 + 1573 = 2028.
        node.zero = (std::ptrdiff_t)x1 + (std::ptrdiff_t)nx1 * ((std::ptrdiff_t)x2 + (std::ptrdiff_t)nx2 * x3);
        if (node.kind == DENSITY) {
            // the rule writes the node across the boundary from its first flagged face direction
            const int face = NonEqDensityBCAlgorithm::boundaryFace(node.flags);
            // Without a face direction target stays -1 and run passes over the node.
            if (face >= 0) {
                // The neighbour lies against the face direction: for c = (1,0,0), node (5,4,4)
                // writes to (4,4,4), while node (0,4,4) would reach x1 = -1 and becomes OTHER.
                const std::ptrdiff_t y[3] = { x1 - DX1[face], x2 - DX2[face], x3 - DX3[face] };
                const std::ptrdiff_t n[3] = { (std::ptrdiff_t)nx1, (std::ptrdiff_t)nx2, (std::ptrdiff_t)nx3 };
                bool inside               = true;
                for (int a = 0; a < 3; ++a) inside = inside && y[a] >= 0 && y[a] < n[a];
                // outside the arrays the rule's own applyBC decides
                if (!inside) {
                    node.kind = OTHER;
                    nodes.push_back(node);
                    continue;
                }
                node.target = sx * y[0] + sy * y[1] + sz * y[2];
            }
        }
        for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
            if (!BoundaryConditions::isFlagSet(node.flags, d)) continue;
            // the node one link behind along INVDIR[d]
            const int y1 = x1 + DX1[d], y2 = x2 + DX2[d], y3 = x3 + DX3[d];
            // Stays -1 without a code array or when the neighbour is outside it; run then takes
            // the link as plain and reads no code.
            std::ptrdiff_t code = -1;
            if (codes && y1 >= 0 && y2 >= 0 && y3 >= 0 && codes->validIndices(y1, y2, y3))
                code = (std::ptrdiff_t)y1 + (std::ptrdiff_t)cx1 * ((std::ptrdiff_t)y2 + (std::ptrdiff_t)cx2 * y3);
            links.push_back(Link{ d, code });
        }
        // A node's links are contiguous, so first index and count are enough to find them.
        node.numLinks = (int)links.size() - node.firstLink;
        nodes.push_back(node);
    }
    valid = true;
}

void BCPass::run(const std::vector<SPtr<BCAlgorithm>> &rules)
{
    using Value = LBMReal &;
    // The rules are looked at anew just in this case; otherwise the pass works from the stored
    // list.
    if (!valid || !extentsUnchanged()) build(rules);
    if (!storage) {
        for (const Node &node : nodes) node.rule->applyBC();
        return;
    }

    // the storage swaps its two 13-slot arrays every step
    LBMReal *const arrays[3] = { storage->localValues().data(), storage->nonLocalValues().data(),
                                 storage->zeroValues().data() };
    // Only the code indices are stored, so the codes themselves are read fresh here and may change
    // between passes without a rebuild.
    const int *const code    = codes ? codes->bcindexmatrix.getDataVector().data() : nullptr;
    const Link *const link   = links.data();

    // the records lie apart on the heap: fetch those of a few nodes ahead
    constexpr std::size_t ahead = 8;
    const std::size_t count     = nodes.size();
    for (std::size_t i = 0; i < count; ++i) {
        // At i = 0 the record of node 8 is requested. Nodes without a record pointer are left out,
        // and the prefetch is a hint that changes no result.
        if (i + ahead < count && nodes[i + ahead].bc) {
            const char *record = reinterpret_cast<const char *>(nodes[i + ahead].bc);
            for (std::size_t line = 0; line < sizeof(BoundaryConditions); line += 64) __builtin_prefetch(record + line);
        }
        const Node &node = nodes[i];
        if (node.kind == OTHER) {
            node.rule->applyBC();
            continue;
        }
        const BoundaryConditions &bc = *node.bc;
        // The stored links no longer match the record, so the node is treated by its rule now.
        // Rebuilding at this point would clear nodes and links under the running loop, hence the
        // list is just marked for the next pass.
        if (flagsOf(node.kind, bc) != node.flags) {
            node.rule->applyBC();
            valid = false;
            continue;
        }
        // No flagged direction means nothing to write, so the macroscopic values need not be
        // computed.
        if (node.numLinks == 0) continue;
        const long long cut       = BCAlgorithm::cutFlags(bc);
        const std::ptrdiff_t base = node.base;
        auto post                 = [&](int d) -> Value { return arrays[postArray[d]][base + postOffset[d]]; };
        auto in                   = [&](int d) -> Value { return arrays[linkArray[d]][base + linkOffset[d]]; };
        // the rules' bounce-back is plain outside the node array or as BCAlgorithm::plainLink
        auto plain = [&](const Link &l, int inv) {
            // The test for a negative index must come first: code is null when there is no code
            // array.
            return l.code < 0 || BCAlgorithm::plainLink(
                                     code[l.code], [cut] { return cut; }, inv);
        };
        const Link *const first = link + node.firstLink;
        const Link *const last  = first + node.numLinks;

        if (node.kind == NO_SLIP) {
            // Links keep ascending direction order. If d and INVDIR[d] are both flagged, the later
            // link can read through in(fdir) what the earlier one has written.
            for (const Link *l = first; l != last; ++l) {
                const int fdir = l->dir, inv = INVDIR[fdir];
                // The wall distance is stored under the direction opposite to the flag, hence
                // q[inv] for a flag on fdir. in(fdir) is passed as a callable and is read only if
                // linkValue asks for it.
                in(inv) = NoSlipBCAlgorithm::linkValue(
                    plain(*l, inv), post(inv), post(fdir), [&] { return in(fdir); }, (LBMReal)bc.q[inv]);
            }
            continue;
        }

        if (node.kind == DENSITY && node.target < 0) continue;
        // velocity and density: macroscopic values of the node's post-collision values
        const BCAlgorithm &rule = *node.rule;
        LBMReal f[27];
        // The values are copied before the first write, so later links still see the state the
        // macroscopic values came from.
        for (int d = FSTARTDIR; d <= FENDDIR; ++d) f[d] = post(d);
        f[ZERO] = arrays[EsoTwistD3Q27System::etREST][node.zero];
        LBMReal rho, vx1, vx2, vx3;
        if (node.compressible)
            calcCompMacroscopicValues(f, rho, vx1, vx2, vx3);
        else
            calcIncompMacroscopicValues(f, rho, vx1, vx2, vx3);

        if (node.kind == DENSITY) {
            // the rule's expressions: the node's non-equilibrium about the boundary density, into
            // the post-collision places of the neighbour across the boundary
            const LBMReal rhoBC = (LBMReal)bc.boundaryDensity;
            for (const Link *l = first; l != last; ++l) {
                const int fdir = l->dir;
                // Called for the boundary density and for the node's own density, both times with
                // the node's velocity.
                const auto feq = [&](LBMReal density) {
                    return node.compressible ? getCompFeqForDirection(fdir, density, vx1, vx2, vx3)
                                             : getIncompFeqForDirection(fdir, density, vx1, vx2, vx3);
                };
                // Unlike the other two kinds, this writes to the neighbour's base and to the place
                // of fdir itself, not to the opposite direction.
                arrays[postArray[fdir]][node.target + postOffset[fdir]] =
                    NonEqDensityBCAlgorithm::linkValue(f[fdir], feq(rhoBC), feq(rho));
            }
            continue;
        }
        const LBMReal rhoFactor = VelocityBCAlgorithm::densityFactor(rho, rule.compressibleFactor);
        for (const Link *l = first; l != last; ++l) {
            const int fdir = l->dir, inv = INVDIR[fdir];
            // The wall-velocity term is taken for inv, the direction being written, and so has the
            // sign of the reflected value.
            in(inv) = VelocityBCAlgorithm::linkValue(
                plain(*l, inv), f[inv], f[fdir], [&] { return in(fdir); }, (LBMReal)bc.q[inv],
                (LBMReal)bc.getBoundaryVelocity(inv), rhoFactor);
        }
    }
}
