/*
 * Checks how interpolation cells, blocks of 2 x 2 x 2 nodes with 27 values per corner, are copied
 * to and from distribution storage, how their solid corners are counted, and how a neighbouring
 * cell free of solids is found. The storage is filled with numbers that encode node and direction,
 * so a copied value reveals where it came from. The search tests build a map of solid nodes, call
 * findNeighborICell, and compare both the returned offsets and the cell contents with the expected
 * candidate.
 */
#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/ICell3D.h"
#include "LBM/InterpolationProcessor.h"

namespace
{
using Node = std::array<int, 3>;

// distinct value for every node and direction
double tag(int x1, int x2, int x3, int d) { return ((x1 * 16 + x2) * 16 + x3) * 32 + d; }

// storage whose getDistribution returns tag() at every node
SPtr<DistributionArray3D> taggedStorage(int n1, int n2, int n3)
{
    auto f = std::make_shared<D3Q27EsoTwist3DSplittedVector>(n1, n2, n3, 0.0);
    double v[27];
    for (int k = 0; k < n3; ++k)
        for (int j = 0; j < n2; ++j)
            for (int i = 0; i < n1; ++i) {
                // Tags stay unique while coordinates are below 16 and directions below 32: tag(1,
                // 2, 3, 4) = ((1 * 16 + 2) * 16 + 3) * 32 + 4 = 9316. They are whole numbers that
                // a double holds exactly, so tests may compare with ==.
                for (int d = 0; d < 27; ++d) v[d] = tag(i, j, k, d);
                // The Inv setter fills the slots that getDistribution reads, which is the form
                // readICell uses.
                f->setDistributionInv(v, i, j, k);
            }
    return f;
}

// corners in member order with their node offsets from the cell's lowest corner
const double *member(const D3Q27ICell &c, int i)
{
    // This order must match cornerOffset entry by entry. T and B select x3 + 1 and x3, N and S x2
    // + 1 and x2, E and W x1 + 1 and x1, so TNE at index 2 pairs with { 1, 1, 1 }.
    const double *m[8] = { c.TSW, c.TNW, c.TNE, c.TSE, c.BSW, c.BNW, c.BNE, c.BSE };
    return m[i];
}
const Node cornerOffset[8] = { { 0, 0, 1 }, { 0, 1, 1 }, { 1, 1, 1 }, { 1, 0, 1 },
                               { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 } };

// the cell holds the tagged values of the cell at (x1, x2, x3)
::testing::AssertionResult holdsCell(const D3Q27ICell &c, int x1, int x2, int x3)
{
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 27; ++d) {
            const double want = tag(x1 + cornerOffset[i][0], x2 + cornerOffset[i][1], x3 + cornerOffset[i][2], d);
            if (member(c, i)[d] != want)
                return ::testing::AssertionFailure()
                       << "corner " << i << " dir " << d << ": " << member(c, i)[d] << " != " << want;
        }
    return ::testing::AssertionSuccess();
}

void fillCell(D3Q27ICell &c, double v)
{
    // member() returns const pointers; casting that away is valid because the cells passed in are
    // not const objects.
    for (int i = 0; i < 8; ++i) std::fill_n(const_cast<double *>(member(c, i)), 27, v);
}

std::vector<Node> cellNodes(int x1, int x2, int x3)
{
    std::vector<Node> n;
    for (const Node &o : cornerOffset) n.push_back({ x1 + o[0], x2 + o[1], x3 + o[2] });
    return n;
}

bool isIn(const std::vector<Node> &nodes, const Node &n)
{
    return std::find(nodes.begin(), nodes.end(), n) != nodes.end();
}
} // namespace

TEST(InterpolationCell, ICell3DSizesAllCorners)
{
    ICell3D empty(0);
    for (auto *v : { &empty.TSW, &empty.TNW, &empty.TNE, &empty.TSE, &empty.BSW, &empty.BNW, &empty.BNE, &empty.BSE })
        EXPECT_TRUE(v->empty());
    ICell3D c(27);
    for (auto *v : { &c.TSW, &c.TNW, &c.TNE, &c.TSE, &c.BSW, &c.BNW, &c.BNE, &c.BSE })
        EXPECT_EQ(*v, std::vector<double>(27, 0.0));
}

TEST(InterpolationCell, ReadICellMapsCornersToNodes)
{
    auto f = taggedStorage(5, 5, 5);
    D3Q27ICell c;
    // The lowest corner BSW comes from node (1, 2, 3) and the opposite corner TNE from (2, 3, 4).
    InterpolationProcessor::readICell(f, c, 1, 2, 3);
    EXPECT_TRUE(holdsCell(c, 1, 2, 3));
}

TEST(InterpolationCell, WritesRoundTrip)
{
    auto f = taggedStorage(5, 5, 5);
    D3Q27ICell c, back;
    // The values run from -1000 down to -1215, all distinct, and cannot be mistaken for the
    // non-negative tags already in the storage.
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 27; ++d) const_cast<double *>(member(c, i))[d] = -1000.0 - 27 * i - d;

    // writeICellInv: a later getDistribution (readICell) returns the values
    InterpolationProcessor::writeICellInv(f, c, 1, 2, 3);
    InterpolationProcessor::readICell(f, back, 1, 2, 3);
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 27; ++d) EXPECT_EQ(member(back, i)[d], member(c, i)[d]) << i << " " << d;

    // writeICell: getDistributionInv of each node returns the values
    InterpolationProcessor::writeICell(f, c, 1, 1, 1);
    double v[27];
    for (int i = 0; i < 8; ++i) {
        f->getDistributionInv(v, 1 + cornerOffset[i][0], 1 + cornerOffset[i][1], 1 + cornerOffset[i][2]);
        for (int d = 0; d < 27; ++d) EXPECT_EQ(v[d], member(c, i)[d]) << i << " " << d;
    }

    double node[27];
    // Halves differ from both the tags and the cell values written above. The two nodes used lie
    // on the border of the 5 x 5 x 5 array, at its last corner and on an edge.
    for (int d = 0; d < 27; ++d) node[d] = 0.5 + d;
    InterpolationProcessor::writeINodeInv(f, node, 4, 4, 4);
    f->getDistribution(v, 4, 4, 4);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(v[d], node[d]);
    InterpolationProcessor::writeINode(f, node, 0, 4, 0);
    f->getDistributionInv(v, 0, 4, 0);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(v[d], node[d]);
}

TEST(InterpolationCell, OnlySolidCodesCount)
{
    auto bc = std::make_shared<BCArray3D>(4, 4, 4, BCArray3D::FLUID);
    EXPECT_EQ(InterpolationProcessor::iCellHowManySolids(bc, 1, 1, 1), 0);
    EXPECT_FALSE(InterpolationProcessor::iCellHasSolid(bc, 1, 1, 1));

    // other codes in the cell
    bc->setUndefined(1, 1, 1);
    bc->bcindexmatrix(2, 1, 1) = BCArray3D::INTERFACECF;
    bc->bcindexmatrix(1, 2, 1) = BCArray3D::INTERFACEFC;
    bc->setBC(2, 2, 2, std::make_shared<BoundaryConditions>());
    EXPECT_EQ(InterpolationProcessor::iCellHowManySolids(bc, 1, 1, 1), 0);
    EXPECT_FALSE(InterpolationProcessor::iCellHasSolid(bc, 1, 1, 1));

    // one solid corner at a time, then all eight
    int n = 0;
    // Each fresh array holds a single solid corner, which shows that every corner is looked at.
    // Meanwhile bc gathers them all, and setSolid replaces the undefined, interface and boundary
    // codes set above, so the count climbs by one per step up to 8.
    for (const Node &p : cellNodes(1, 1, 1)) {
        auto one = std::make_shared<BCArray3D>(4, 4, 4, BCArray3D::FLUID);
        one->setSolid(p[0], p[1], p[2]);
        EXPECT_EQ(InterpolationProcessor::iCellHowManySolids(one, 1, 1, 1), 1);
        EXPECT_TRUE(InterpolationProcessor::iCellHasSolid(one, 1, 1, 1));
        bc->setSolid(p[0], p[1], p[2]);
        EXPECT_EQ(InterpolationProcessor::iCellHowManySolids(bc, 1, 1, 1), ++n);
    }
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(InterpolationProcessor::iCellHasSolid(bc, 1, 1, 1));
}

// For every pair of candidates, all nodes of the 26 candidates outside the pair are made
// solid; the free candidates are those inside the pair's nodes, and the first of them in
// the fixed order must be taken.
TEST(InterpSearch, CandidatesInFixedOrder)
{
    // offsets returned for candidates 1..26, in their order; a candidate lies at minus its offsets
    const int offsets[26][3] = { { 1, 0, 0 },   { -1, 0, 0 }, { 0, 1, 0 },   { 0, -1, 0 },  { 0, 0, 1 },
                                 { 0, 0, -1 },  { 1, -1, 0 }, { -1, -1, 0 }, { 1, 1, 0 },   { -1, 1, 0 },
                                 { 1, 0, 1 },   { -1, 0, 1 }, { 0, 1, 1 },   { 0, -1, 1 },  { 1, 0, -1 },
                                 { -1, 0, -1 }, { 0, 1, -1 }, { 0, -1, -1 }, { 1, -1, -1 }, { -1, -1, -1 },
                                 { -1, 1, -1 }, { 1, 1, -1 }, { 1, -1, 1 },  { -1, -1, 1 }, { -1, 1, 1 },
                                 { 1, 1, 1 } };
    // Candidates start at 2 to 4 on each axis and so cover nodes 2 to 5, well inside 0 to 7. No
    // candidate drops out because of the array bounds, and the solids alone decide.
    const int x = 3, nx = 8;
    auto f = taggedStorage(nx, nx, nx);
    CompressibleOffsetMomentsInterpolationProcessor ip;
    auto nodesOf = [&](int c) { return cellNodes(x - offsets[c][0], x - offsets[c][1], x - offsets[c][2]); };

    for (int a = 0; a < 26; ++a)
        for (int b = a + 1; b < 26; ++b) {
            SCOPED_TRACE(::testing::Message() << "candidates " << a + 1 << " and " << b + 1);
            // The union of two cells can contain a third. Candidates 7 and 9 start at (2, 4, 3)
            // and (2, 2, 3) and together cover x2 = 2 to 5, which includes candidate 1 at (2, 3,
            // 3); the search must then return candidate 1, although it is in neither place of the
            // pair.
            std::vector<Node> pair = nodesOf(a);
            for (const Node &n : nodesOf(b)) pair.push_back(n);
            auto bc   = std::make_shared<BCArray3D>(nx, nx, nx, BCArray3D::FLUID);
            int first = -1;
            for (int c = 0; c < 26; ++c) {
                bool inside = true;
                for (const Node &n : nodesOf(c))
                    if (!isIn(pair, n)) {
                        // Only nodes outside the pair turn solid, so both of its candidates stay
                        // free while any candidate reaching beyond them is blocked.
                        bc->setSolid(n[0], n[1], n[2]);
                        inside = false;
                    }
                if (inside && first < 0) first = c;
            }
            // Candidate a lies within its own pair, so first is always set and never comes after
            // a.
            ASSERT_LE(first, a);

            D3Q27ICell cell;
            // 9 is no possible offset, so an output left unwritten is noticed.
            double xoff = 9, yoff = 9, zoff = 9;
            ASSERT_TRUE(ip.findNeighborICell(bc, f, cell, nx, nx, nx, x, x, x, xoff, yoff, zoff));
            EXPECT_EQ(xoff, offsets[first][0]);
            EXPECT_EQ(yoff, offsets[first][1]);
            EXPECT_EQ(zoff, offsets[first][2]);
            EXPECT_TRUE(holdsCell(cell, x - offsets[first][0], x - offsets[first][1], x - offsets[first][2]));
        }
}

TEST(InterpSearch, CandidatesOffArraySkipped)
{
    struct Case {
        const char *what;
        Node cell, size;
        std::vector<Node> solids;
        Node offsets;
    };
    // In the labels max is the array size, 8. A cell starting at i needs i + 1 < 8, so from x1 = 5
    // the +x1 neighbour at 6 still fits, while from x1 = 6 the one at 7 does not. The solids block
    // earlier candidates so that the search has to reach the one at the border. In the last case
    // they rule out candidates 1 to 5 and 7, number 6 would need x3 = 8, and number 8 at (4, 4, 6)
    // is taken.
    const Case cases[] = {
        { "all free inside", { 3, 3, 3 }, { 8, 8, 8 }, {}, { 1, 0, 0 } },
        { "x1 = 0 skips -x1", { 0, 3, 3 }, { 8, 8, 8 }, {}, { -1, 0, 0 } },
        { "x1 = max-3 takes +x1", { 5, 3, 3 }, { 8, 8, 8 }, { { 4, 3, 3 } }, { -1, 0, 0 } },
        { "x1 = max-2 skips +x1", { 6, 3, 3 }, { 8, 8, 8 }, { { 5, 3, 3 } }, { 0, 1, 0 } },
        { "x2 = 0 skips -x2", { 3, 0, 3 }, { 8, 8, 8 }, { { 2, 0, 3 }, { 5, 0, 3 } }, { 0, -1, 0 } },
        { "x3 = max-2 skips +x3",
          { 3, 3, 6 },
          { 8, 8, 8 },
          { { 2, 3, 6 }, { 5, 3, 6 }, { 3, 2, 6 }, { 3, 5, 6 }, { 3, 3, 5 } },
          { -1, -1, 0 } },
    };
    CompressibleOffsetMomentsInterpolationProcessor ip;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        auto f  = taggedStorage(t.size[0], t.size[1], t.size[2]);
        auto bc = std::make_shared<BCArray3D>(t.size[0], t.size[1], t.size[2], BCArray3D::FLUID);
        for (const Node &n : t.solids) bc->setSolid(n[0], n[1], n[2]);
        D3Q27ICell c;
        double xoff = 9, yoff = 9, zoff = 9;
        ASSERT_TRUE(ip.findNeighborICell(bc, f, c, t.size[0], t.size[1], t.size[2], t.cell[0], t.cell[1], t.cell[2],
                                         xoff, yoff, zoff));
        EXPECT_EQ(xoff, t.offsets[0]);
        EXPECT_EQ(yoff, t.offsets[1]);
        EXPECT_EQ(zoff, t.offsets[2]);
        EXPECT_TRUE(holdsCell(c, t.cell[0] - t.offsets[0], t.cell[1] - t.offsets[1], t.cell[2] - t.offsets[2]));
    }
}

TEST(InterpSearch, NoCandidateChangesNothing)
{
    CompressibleOffsetMomentsInterpolationProcessor ip;
    struct Case {
        const char *what;
        int size;
        Node cell;
        bool allSolid;
    };
    // every neighbour touches a solid node; or no neighbour lies inside the array
    const Case cases[] = { { "all solid", 8, { 3, 3, 3 }, true }, { "none inside", 2, { 0, 0, 0 }, false } };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        auto f  = taggedStorage(t.size, t.size, t.size);
        auto bc = std::make_shared<BCArray3D>(t.size, t.size, t.size, t.allSolid ? BCArray3D::SOLID : BCArray3D::FLUID);
        D3Q27ICell c;
        fillCell(c, -7.0);
        // Fractions cannot be offsets, which are -1, 0 or 1, and -7 cannot be a tag. Any write to
        // the outputs in a failed search therefore shows up below.
        double xoff = 0.5, yoff = -0.5, zoff = 0.25;
        EXPECT_FALSE(
            ip.findNeighborICell(bc, f, c, t.size, t.size, t.size, t.cell[0], t.cell[1], t.cell[2], xoff, yoff, zoff));
        EXPECT_EQ(xoff, 0.5);
        EXPECT_EQ(yoff, -0.5);
        EXPECT_EQ(zoff, 0.25);
        for (int i = 0; i < 8; ++i)
            for (int d = 0; d < 27; ++d) ASSERT_EQ(member(c, i)[d], -7.0);
    }
}
