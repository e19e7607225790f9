/*
 * Copies the distributions of a block's outermost interior layer into a neighbour's ghost layer,
 * either directly or by way of a packed vector. The constructor turns a direction and the block's
 * extents into start positions, strides and offset tables, which the walks then add up. Each node
 * gives one record, and gather, scatter and copy visit the nodes in the same order, inner axis
 * fastest, which is also the order of the partial-node marks. The marks decide how long each
 * record is, so both ends of a vector exchange must hold equal ones.
 */
#include "Connectors/D3Q27ETSameLevelCopy.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"

#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Data/EsoTwistD3Q27System.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbAssert.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

// The cast is unchecked, so f must be of the layout that distributionsOf tests for. The result
// holds raw pointers and sizes and owns nothing.
D3Q27ETArrays D3Q27ETArrays::of(EsoTwist3D &f)
{
    auto &s = static_cast<D3Q27EsoTwist3DSplittedVector &>(f);
    auto &l = s.localValues();
    auto &m = s.nonLocalValues();
    auto &z = s.zeroValues();
    return { l.data(), m.data(), z.data(), l.size(), m.size(), z.size() };
}

SPtr<EsoTwist3D> D3Q27ETSameLevelCopy::distributionsOf(const SPtr<Block3D> &block)
{
    if (!block) throw UbException(UB_EXARGS, "connector block is gone");
    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel || !kernel->getDataSet() || !kernel->getDataSet()->getFdistributions())
        throw UbException(UB_EXARGS, "no kernel with distributions in " + block->toString());
    SPtr<EsoTwist3D> f = std::dynamic_pointer_cast<EsoTwist3D>(kernel->getDataSet()->getFdistributions());
    if (!f || !std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(f))
        throw UbException(UB_EXARGS,
                          "distributions are not of the split esoteric-twist layout in " + block->toString());
    return f;
}

// Gives an empty pointer when the block, its kernel or its processor is missing; the constructor
// then finds no boundary nodes and marks all nodes as partial.
SPtr<BCArray3D> D3Q27ETSameLevelCopy::codesOf(const SPtr<Block3D> &block)
{
    SPtr<LBMKernel> kernel      = block ? block->getKernel() : SPtr<LBMKernel>();
    SPtr<BCProcessor> processor = kernel ? kernel->getBCProcessor() : SPtr<BCProcessor>();
    return processor ? processor->getBCArray() : SPtr<BCArray3D>();
}

// Tells whether the value at the place of d belongs to a record sent along dir. For dir = -x1 the
// nine d with DX1 = 1 travel, for the edge -x1 -x2 three do. A positive component restricts
// nothing under Readers, so +x1 moves all 27, whereas Streaming demands DX1 = -1 and gets nine.
bool D3Q27ETSameLevelCopy::travels(int dir, int d, Values values, Records records)
{
    using namespace D3Q27System;
    if (values == WholeNodes) return true;
    // the place of d holds the post-collision value of INVDIR[d], which streams to the ghost node
    // minus c_d: into the block along an upper ghost axis for c_d = +1, along a lower one for -1
    const int c[3] = { DX1[dir], DX2[dir], DX3[dir] };
    const int e[3] = { DX1[d], DX2[d], DX3[d] };
    for (int a = 0; a < 3; ++a) {
        if (c[a] < 0 && e[a] != 1) return false;
        if (records == Streaming && c[a] > 0 && e[a] != -1) return false;
    }
    return true;
}

// Appends to p, whose counts must start at zero. The places keep the order of the slot table;
// gather and scatter depend on it because a record carries no direction numbers.
void D3Q27ETSameLevelCopy::setPlaces(int dir, Values values, Records records, Places &p) const
{
    using namespace EsoTwistD3Q27System;
    const std::ptrdiff_t v[3] = { 13 * (std::ptrdiff_t)strideL[0], 13 * (std::ptrdiff_t)strideL[1],
                                  13 * (std::ptrdiff_t)strideL[2] };
    for (int k = 0; k < 13; ++k) {
        if (travels(dir, etSLOT_DIR.local[k], values, records))
            p.offLocal[p.nLocal++] = (size_t)etOffset(etSLOT_DIR.local[k], v[0], v[1], v[2]);
        if (travels(dir, etSLOT_DIR.nonLocal[k], values, records))
            p.offNonLocal[p.nNonLocal++] = (size_t)etOffset(etSLOT_DIR.nonLocal[k], v[0], v[1], v[2]);
    }
    p.zero = travels(dir, D3Q27System::ZERO, values, records);
}

D3Q27ETSameLevelCopy::D3Q27ETSameLevelCopy(int dir, const size_t n[3], Values values, const BCArray3D *codes,
                                           CodesAt at)
{
    using namespace D3Q27System;

    // The local and non-local arrays have one more node per axis than the block, the rest array
    // has not. For 10 nodes an axis, strideL is 1, 11, 121 and sizeL 13 * 1331 = 17303, while
    // strideZ is 1, 10, 100 and sizeZ 1000.
    strideL[0] = 1;
    strideL[1] = n[0] + 1;
    strideL[2] = (n[0] + 1) * (n[1] + 1);
    strideZ[0] = 1;
    strideZ[1] = n[0];
    strideZ[2] = n[0] * n[1];
    sizeL      = 13 * strideL[2] * (n[2] + 1);
    sizeZ      = strideZ[2] * n[2];

    setPlaces(dir, WholeNodes, Readers, whole);
    setPlaces(dir, values, Readers, crossing);
    setPlaces(dir, values, Streaming, streaming);
    nLocal    = whole.nLocal;
    nNonLocal = whole.nNonLocal;
    zero      = whole.zero;

    // source: positive component max - 1, negative 1; ghost of the receiver: positive 0,
    // negative max; free axes from 1, the first one inner
    const int comp[3] = { DX1[dir], DX2[dir], DX3[dir] };
    int source[3], ghost[3];
    int innerAxis = -1, outerAxis = -1;
    for (int a = 0; a < 3; ++a) {
        const int max = (int)n[a] - 1;
        if (comp[a] == 0) {
            source[a] = ghost[a]                    = 1;
            (innerAxis < 0 ? innerAxis : outerAxis) = a;
        } else {
            // With 10 nodes an axis max is 9: a positive component reads layer 8 and writes layer
            // 0, a negative one reads 1 and writes 9.
            source[a] = comp[a] > 0 ? max - 1 : 1;
            ghost[a]  = comp[a] > 0 ? 0 : max;
        }
    }
    // A missing axis counts as one node, so an edge is a single row and a corner a single node. A
    // free axis skips both ghost layers: 10 nodes give 8, and 2 or fewer give 0, which empties the
    // walk.
    const auto count = [&](int axis) { return axis < 0 ? 1 : ((int)n[axis] - 2 > 0 ? (int)n[axis] - 2 : 0); };
    nInner           = count(innerAxis);
    nOuter           = nInner == 0 ? 0 : count(outerAxis);

    sourceL = nodeL(source[0], source[1], source[2]);
    sourceZ = nodeZ(source[0], source[1], source[2]);
    ghostL  = nodeL(ghost[0], ghost[1], ghost[2]);
    ghostZ  = nodeZ(ghost[0], ghost[1], ghost[2]);
    innerL  = innerAxis >= 0 ? strideL[innerAxis] : 0;
    outerL  = outerAxis >= 0 ? strideL[outerAxis] : 0;
    innerZ  = innerAxis >= 0 ? strideZ[innerAxis] : 0;
    outerZ  = outerAxis >= 0 ? strideZ[outerAxis] : 0;

    setLines();
    // Whole-node vectors are sized with n - 1 per free axis although n - 2 nodes are copied: on a
    // 10 x 10 face 2187 values against 1728 in recordValues. The surplus lies unused at the end.
    length = (size_t)whole.values();
    if (innerAxis >= 0) length *= n[innerAxis] - 1;
    if (outerAxis >= 0) length *= n[outerAxis] - 1;
    recordValues    = (size_t)whole.values() * numberOfNodes();
    streamingValues = recordValues;
    if (values == WholeNodes) return;
    // with crossing populations the vector holds the whole records and nothing more
    length          = recordValues;
    // setPartialNodes throws without this flag and compares the number of marks with the size of
    // partial, so both must be set before it is called below.
    crossingRecords = true;
    partial.assign((size_t)numberOfNodes(), 0);

    // a node record stays whole where a boundary node lies on the layer or towards the block
    const int *base = at == SourceNodes ? source : ghost;
    // Sender and receiver scan the same two layers from their own side: along +x1 with 10 nodes,
    // the sender's layers 8 and 9 coincide with the receiver's 0 and 1.
    std::vector<unsigned char> marks((size_t)numberOfNodes(), 0);
    int x[3] = { base[0], base[1], base[2] };
    for (int o = 0; o < nOuter; ++o) {
        if (outerAxis >= 0) x[outerAxis] = base[outerAxis] + o;
        for (int i = 0; i < nInner; ++i) {
            if (innerAxis >= 0) x[innerAxis] = base[innerAxis] + i;
            bool boundary = false;
            int c[3];
            for (c[2] = -1; c[2] <= 1; ++c[2])
                for (c[1] = -1; c[1] <= 1; ++c[1])
                    for (c[0] = -1; c[0] <= 1; ++c[0]) {
                        // Along an axis with a direction component the search goes one way, along
                        // a free axis both ways: 18 nodes for a face, 12 for an edge, 8 for a
                        // corner.
                        bool inBand = true;
                        for (int a = 0; a < 3; ++a) inBand = inBand && (comp[a] == 0 || c[a] == 0 || c[a] == comp[a]);
                        if (!inBand) continue;
                        // The signs are tested before the casts, since -1 would turn into a huge
                        // size_t. Nodes outside the codes count as no boundary.
                        const int y1 = x[0] + c[0], y2 = x[1] + c[1], y3 = x[2] + c[2];
                        boundary = boundary || (codes && y1 >= 0 && y2 >= 0 && y3 >= 0 &&
                                                codes->validIndices((size_t)y1, (size_t)y2, (size_t)y3) &&
                                                codes->hasBC((size_t)y1, (size_t)y2, (size_t)y3));
                    }
            marks[(size_t)(o * nInner + i)] = boundary ? 0 : 1;
        }
    }
    setPartialNodes(marks);
}

D3Q27ETSameLevelCopy::Ahead::Ahead(const D3Q27ETSameLevelCopy &copy, size_t bL, size_t bZ, Records r)
    : c(copy), records(r), baseL(bL), baseZ(bZ), nL(bL), nZ(bZ)
{
    for (int k = 0; k < c.aheadNodes; ++k) step();
}

// Needs the three offset tables and the strides of the free axes, so the constructor calls it
// after setting both.
void D3Q27ETSameLevelCopy::setLines()
{
    // runs of places less than a line apart, an offset every 8 values and the last of the run
    const auto lines = [](const size_t *off, int n, size_t *out, int &count) {
        // Sorts into a copy, because runs show up in ascending order while the tables must keep
        // the record order. Offsets 0, 3, 9 and 30 form the runs 0 to 9 and 30, and out receives
        // 0, 8, 9, 30.
        size_t o[13];
        for (int k = 0; k < n; ++k) {
            int j = k;
            for (; j > 0 && o[j - 1] > off[k]; --j) o[j] = o[j - 1];
            o[j] = off[k];
        }
        count = 0;
        for (int k = 0; k < n;) {
            int e = k;
            while (e + 1 < n && o[e + 1] - o[e] < 8) ++e;
            for (size_t x = o[k]; x < o[e]; x += 8) out[count++] = x;
            // The last place is added separately, since steps of 8 from an arbitrary start can
            // stop short of the line that holds it.
            out[count++] = o[e];
            k            = e + 1;
        }
    };
    for (Places *p : { &whole, &crossing, &streaming }) {
        lines(p->offLocal, p->nLocal, p->linesL, p->nLinesL);
        lines(p->offNonLocal, p->nNonLocal, p->linesM, p->nLinesM);
    }
    // faces normal to x2: x1 inner, x3 outer
    aheadNodes = innerL == strideL[0] && outerL == strideL[2] ? nInner : 0;
}

// Replaces the marks and recounts the values, but leaves length alone. For dir = -x1 and 64 nodes,
// 10 of them whole, recordValues becomes 10 * 27 + 54 * 9 = 756 instead of 1728.
void D3Q27ETSameLevelCopy::setPartialNodes(const std::vector<unsigned char> &marks)
{
    if (!crossingRecords) throw UbException(UB_EXARGS, "the records of whole nodes have no partial nodes to set");
    if (marks.size() != partial.size())
        throw UbException(UB_EXARGS, UbSystem::toString(marks.size()) + " marks of partial nodes for " +
                                         UbSystem::toString(partial.size()) + " nodes");
    partial         = marks;
    recordValues    = 0;
    streamingValues = 0;
    for (const unsigned char m : partial) {
        recordValues += (size_t)(m ? crossing.values() : whole.values());
        streamingValues += (size_t)(m ? streaming.values() : whole.values());
    }
}

void D3Q27ETSameLevelCopy::gather(const D3Q27ETArrays &a, LBMReal *v, Records records) const
{
    UB_ASSERT(fits(a));
    // Choosing the variant once here keeps the look-ahead test out of the inner loop.
    aheadNodes > 0 ? gatherRows<true>(a, v, records) : gatherRows<false>(a, v, records);
}

template <bool prefetch>
void D3Q27ETSameLevelCopy::gatherRows(const D3Q27ETArrays &a, LBMReal *v, Records records) const
{
    const LBMReal *const __restrict l = a.local;
    const LBMReal *const __restrict m = a.nonLocal;
    const LBMReal *const __restrict z = a.zero;
    size_t node                       = 0;
    Ahead ahead(*this, sourceL, sourceZ, records);
    for (int o = 0; o < nOuter; ++o) {
        size_t nL = sourceL + o * outerL, nZ = sourceZ + o * outerZ;
        for (int i = 0; i < nInner; ++i, nL += innerL, nZ += innerZ, ++node) {
            if constexpr (prefetch) ahead.next<0>(l, m, z);
            // v simply runs on from record to record, so a mark that differs between sender and
            // receiver in a way that changes a record's length would shift the values of all later
            // nodes.
            const Places &p = placesOf(node, records);
            // Distribution positions scale by 13 values a node; the rest array holds one, so nZ is
            // used as it is.
            const size_t s  = 13 * nL;
            for (int k = 0; k < p.nLocal; ++k) *v++ = l[s + p.offLocal[k]];
            for (int k = 0; k < p.nNonLocal; ++k) *v++ = m[s + p.offNonLocal[k]];
            if (p.zero) *v++ = z[nZ];
        }
    }
}

void D3Q27ETSameLevelCopy::scatter(const LBMReal *v, const D3Q27ETArrays &a, Records records) const
{
    UB_ASSERT(fits(a));
    aheadNodes > 0 ? scatterRows<true>(v, a, records) : scatterRows<false>(v, a, records);
}

template <bool prefetch>
void D3Q27ETSameLevelCopy::scatterRows(const LBMReal *v, const D3Q27ETArrays &a, Records records) const
{
    LBMReal *const __restrict l = a.local;
    LBMReal *const __restrict m = a.nonLocal;
    LBMReal *const __restrict z = a.zero;
    size_t node                 = 0;
    Ahead ahead(*this, ghostL, ghostZ, records);
    for (int o = 0; o < nOuter; ++o) {
        size_t nL = ghostL + o * outerL, nZ = ghostZ + o * outerZ;
        for (int i = 0; i < nInner; ++i, nL += innerL, nZ += innerZ, ++node) {
            if constexpr (prefetch) ahead.next<1>(l, m, z);
            const Places &p = placesOf(node, records);
            const size_t t  = 13 * nL;
            // Reads in the order in which gatherRows wrote. Places that a partial record leaves
            // out keep their old values in the ghost layer.
            for (int k = 0; k < p.nLocal; ++k) l[t + p.offLocal[k]] = *v++;
            for (int k = 0; k < p.nNonLocal; ++k) m[t + p.offNonLocal[k]] = *v++;
            if (p.zero) z[nZ] = *v++;
        }
    }
}

namespace
{
//! the places p of the node at value s of from (rest value sZ) into the node at t, tZ of to
inline void copyPlaces(const D3Q27ETArrays &from, size_t s, size_t sZ, const D3Q27ETArrays &to, size_t t, size_t tZ,
                       const size_t *offLocal, int nLocal, const size_t *offNonLocal, int nNonLocal, bool zero)
{
    // One offset table serves both blocks, which therefore need equal extents. The rest value has
    // its own indices because its array has other strides.
    const LBMReal *const __restrict lf = from.local;
    const LBMReal *const __restrict mf = from.nonLocal;
    LBMReal *const __restrict lt       = to.local;
    LBMReal *const __restrict mt       = to.nonLocal;
    for (int k = 0; k < nLocal; ++k) lt[t + offLocal[k]] = lf[s + offLocal[k]];
    for (int k = 0; k < nNonLocal; ++k) mt[t + offNonLocal[k]] = mf[s + offNonLocal[k]];
    if (zero) to.zero[tZ] = from.zero[sZ];
}
} // namespace

void D3Q27ETSameLevelCopy::copy(const D3Q27ETArrays &from, const D3Q27ETArrays &to, Records records) const
{
    UB_ASSERT(fits(from) && fits(to));
    if (aheadNodes > 0) {
        // Without a back copy, copyBoth runs one way, with the look-ahead that the loop below
        // lacks.
        copyBoth(from, to, records, nullptr, records);
        return;
    }
    size_t node = 0;
    for (int o = 0; o < nOuter; ++o) {
        size_t sL = sourceL + o * outerL, tL = ghostL + o * outerL;
        size_t sZ = sourceZ + o * outerZ, tZ = ghostZ + o * outerZ;
        for (int i = 0; i < nInner; ++i, sL += innerL, tL += innerL, sZ += innerZ, tZ += innerZ, ++node) {
            const Places &p = placesOf(node, records);
            copyPlaces(from, 13 * sL, sZ, to, 13 * tL, tZ, p.offLocal, p.nLocal, p.offNonLocal, p.nNonLocal, p.zero);
        }
    }
}

// aheadNodes > 0 limits pairing to faces normal to x2. Equal strides and sizes let copyBoth use
// this object's row steps for back as well.
bool D3Q27ETSameLevelCopy::runsAlong(const D3Q27ETSameLevelCopy &back) const
{
    return aheadNodes > 0 && back.nInner == nInner && back.nOuter == nOuter && back.innerL == innerL &&
           back.outerL == outerL && back.innerZ == innerZ && back.outerZ == outerZ && back.sizeL == sizeL &&
           back.sizeZ == sizeZ;
}

void D3Q27ETSameLevelCopy::copyBoth(const D3Q27ETArrays &from, const D3Q27ETArrays &to, Records records,
                                    const D3Q27ETSameLevelCopy &back, Records backRecords) const
{
    UB_ASSERT(fits(from) && fits(to) && runsAlong(back));
    copyBoth(from, to, records, &back, backRecords);
}

void D3Q27ETSameLevelCopy::copyBoth(const D3Q27ETArrays &from, const D3Q27ETArrays &to, Records records,
                                    const D3Q27ETSameLevelCopy *back, Records backRecords) const
{
    // back, where given, runs along the same rows (runsAlong): the offsets along them are ours
    const D3Q27ETSameLevelCopy &b = back ? *back : *this;
    size_t node                   = 0;
    // Without back, b is this copy itself, which gives backS and backT something to be built from;
    // they are then not advanced.
    Ahead aheadS(*this, sourceL, sourceZ, records), aheadT(*this, ghostL, ghostZ, records);
    Ahead backS(b, b.sourceL, b.sourceZ, backRecords), backT(b, b.ghostL, b.ghostZ, backRecords);
    for (int o = 0; o < nOuter; ++o) {
        size_t sL = sourceL + o * outerL, tL = ghostL + o * outerL;
        size_t sZ = sourceZ + o * outerZ, tZ = ghostZ + o * outerZ;
        size_t bsL = b.sourceL + o * outerL, btL = b.ghostL + o * outerL;
        size_t bsZ = b.sourceZ + o * outerZ, btZ = b.ghostZ + o * outerZ;
        for (int i = 0; i < nInner; ++i, ++node) {
            aheadS.next<0>(from.local, from.nonLocal, from.zero);
            aheadT.next<1>(to.local, to.nonLocal, to.zero);
            const Places &p = placesOf(node, records);
            copyPlaces(from, 13 * sL, sZ, to, 13 * tL, tZ, p.offLocal, p.nLocal, p.offNonLocal, p.nNonLocal, p.zero);
            // The way back swaps the arrays. Along +x2 with 10 nodes, from is read in layer 8 and
            // written in 9, and to is written in layer 0 and read in 1, so the paired copies work
            // on adjacent layers of each block.
            if (back) {
                backS.next<0>(to.local, to.nonLocal, to.zero);
                backT.next<1>(from.local, from.nonLocal, from.zero);
                const Places &q = b.placesOf(node, backRecords);
                copyPlaces(to, 13 * bsL, bsZ, from, 13 * btL, btZ, q.offLocal, q.nLocal, q.offNonLocal, q.nNonLocal,
                           q.zero);
            }
            sL += innerL, tL += innerL, sZ += innerZ, tZ += innerZ;
            bsL += innerL, btL += innerL, bsZ += innerZ, btZ += innerZ;
        }
    }
}

// Uses the whole-node table whatever values the object was built for, so v needs room for the full
// record.
void D3Q27ETSameLevelCopy::gatherNode(const D3Q27ETArrays &a, int x1, int x2, int x3, LBMReal *v) const
{
    const size_t s = 13 * nodeL(x1, x2, x3);
    for (int k = 0; k < nLocal; ++k) *v++ = a.local[s + whole.offLocal[k]];
    for (int k = 0; k < nNonLocal; ++k) *v++ = a.nonLocal[s + whole.offNonLocal[k]];
    if (zero) *v = a.zero[nodeZ(x1, x2, x3)];
}

void D3Q27ETSameLevelCopy::scatterNode(const LBMReal *v, const D3Q27ETArrays &a, int x1, int x2, int x3) const
{
    const size_t t = 13 * nodeL(x1, x2, x3);
    for (int k = 0; k < nLocal; ++k) a.local[t + whole.offLocal[k]] = *v++;
    for (int k = 0; k < nNonLocal; ++k) a.nonLocal[t + whole.offNonLocal[k]] = *v++;
    if (zero) a.zero[nodeZ(x1, x2, x3)] = *v;
}

void D3Q27ETSameLevelCopy::copyNode(const D3Q27ETArrays &from, int s1, int s2, int s3, const D3Q27ETArrays &to, int t1,
                                    int t2, int t3) const
{
    // Holds 13 local, 13 non-local and one rest value. It is filled completely before scatterNode
    // writes, so source and target may share arrays.
    LBMReal record[27];
    gatherNode(from, s1, s2, s3, record);
    scatterNode(record, to, t1, t2, t3);
}
