/*
 * Feeds small hand-built graphs to the METIS wrapper and checks the part numbers and the returned
 * cut. A test fills the public arrays xadj, adjncy, vwgt and adjwgt, calls partition, and reads
 * the result from part. The parameterised tests run for both recursive and k-way partitioning.
 * Cases that never reach METIS are covered too: one part, fewer than one part, and an unknown
 * type.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Parallel/MetisPartitioner.h"
#include "basics/utilities/UbException.h"

namespace
{
// 2 x 2 x 2 blocks, face neighbours only, weight 100
void fillCube(MetisPartitioner &mp, int vertexWeights = 1)
{
    for (int v = 0; v < 8; ++v) {
        // The start of a vertex's edges is noted before they are added. With three edges each,
        // xadj becomes 0, 3, 6 and so on up to 24.
        mp.xadj.push_back(static_cast<idx_t>(mp.adjncy.size()));
        for (int w = 0; w < vertexWeights; ++w) mp.vwgt.push_back(1);
        // The three bits of a vertex number are its coordinates, so flipping one gives a face
        // neighbour: vertex 5 gets 4, 7 and 1.
        for (int bit : { 1, 2, 4 }) {
            mp.adjncy.push_back(v ^ bit);
            mp.adjwgt.push_back(100);
        }
    }
    // Closes the edge range of the last vertex; xadj needs one entry more than there are vertices.
    mp.xadj.push_back(static_cast<idx_t>(mp.adjncy.size()));
}

int cutOf(const MetisPartitioner &mp)
{
    int cut = 0;
    for (size_t v = 0; v + 1 < mp.xadj.size(); ++v)
        for (idx_t e = mp.xadj[v]; e < mp.xadj[v + 1]; ++e)
            if (mp.part[v] != mp.part[mp.adjncy[e]]) cut += mp.adjwgt[e];
    // Each edge is stored from both ends and was counted twice.
    return cut / 2;
}
} // namespace

class MetisPartitionerTypes : public ::testing::TestWithParam<MetisPartitioner::PartType>
{};

TEST_P(MetisPartitionerTypes, OnePartNeedsNoMetis)
{
    MetisPartitioner mp;
    fillCube(mp);
    // Stale content of the wrong length: the call must both resize part to 8 and overwrite the
    // sevens.
    mp.part.assign(3, 7);
    EXPECT_EQ(mp.partition(1, GetParam()), 0);
    EXPECT_EQ(mp.part, std::vector<idx_t>(8, 0));
}

TEST_P(MetisPartitionerTypes, LessThanOnePartIsRefused)
{
    for (int n : { 0, -3 }) {
        MetisPartitioner mp;
        fillCube(mp);
        try {
            mp.partition(n, GetParam());
            ADD_FAILURE() << "no exception for " << n;
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find("invalid nofParts<1"), std::string::npos);
        }
    }
}

TEST_P(MetisPartitionerTypes, CubeSplitsIntoTwoNonEmptyParts)
{
    MetisPartitioner mp;
    fillCube(mp);
    int cut = mp.partition(2, GetParam());
    ASSERT_EQ(mp.part.size(), 8u);
    std::multiset<idx_t> parts(mp.part.begin(), mp.part.end());
    EXPECT_EQ(parts.count(0), 4u);
    EXPECT_EQ(parts.count(1), 4u);
    EXPECT_EQ(cut, cutOf(mp));
    // Splitting the cube into two layers of four cuts four edges of weight 100.
    EXPECT_EQ(cut, 400);
}

// Nothing but the arrays tells the wrapper about the constraints: 24 weights for 8 vertices make
// three each.
TEST_P(MetisPartitionerTypes, ThreeConstraintsPerVertex)
{
    MetisPartitioner mp;
    fillCube(mp, 3);
    mp.partition(2, GetParam());
    std::set<idx_t> parts(mp.part.begin(), mp.part.end());
    EXPECT_EQ(parts, (std::set<idx_t>{ 0, 1 }));
}

INSTANTIATE_TEST_SUITE_P(Metis, MetisPartitionerTypes,
                         ::testing::Values(MetisPartitioner::RECURSIVE, MetisPartitioner::KWAY),
                         [](const auto &p) { return p.param == MetisPartitioner::KWAY ? "kway" : "recursive"; });

TEST(MetisPartitioner, UnknownPartTypeOnlyResizes)
{
    MetisPartitioner mp;
    fillCube(mp);
    mp.part.assign(2, 5);
    EXPECT_EQ(mp.partition(2, static_cast<MetisPartitioner::PartType>(7)), 0);
    // The two old entries survive and six zeros are appended, so no partitioning took place.
    EXPECT_EQ(mp.part, (std::vector<idx_t>{ 5, 5, 0, 0, 0, 0, 0, 0 }));
}

TEST(MetisPartitioner, NumberingStartsAtZeroAndOptionsCanBeSet)
{
    MetisPartitioner mp;
    EXPECT_EQ(mp.getMetisOptions()[METIS_OPTION_NUMBERING], 0);
    mp.setMetisOptions(METIS_OPTION_SEED, 17);
    EXPECT_EQ(mp.getMetisOptions()[METIS_OPTION_SEED], 17);
}
