// Refinement and coarsening of a grid of unit blocks by spheres and cuboids.
#include <gtest/gtest.h>

#include <vector>

#include "RefinementTestHelpers.h"
#include "Visitors/CoarsenCrossAndInsideGbObjectBlockVisitor.h"
#include "Visitors/RefineCrossAndInsideGbObjectBlockVisitor.h"
#include "Visitors/RefineInterGbObjectsBlockVisitor.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbSphere3D.h"

using namespace refinement_test;

namespace
{
struct RefineCase {
    const char *name;
    bool sphere;
    double a[6]; // sphere: centre and radius; cuboid: the two corners
    int refineLevel;
    std::vector<int> expected; // blocks per level 0..refineLevel
};

SPtr<GbObject3D> makeObject(const RefineCase &c)
{
    if (c.sphere) return std::make_shared<GbSphere3D>(c.a[0], c.a[1], c.a[2], c.a[3]);
    return std::make_shared<GbCuboid3D>(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
}

const RefineCase refineCases[] = {
    // inside block (1,1,1): split on levels 0, 1, 2 only where the sphere is
    { "SphereInOneBlock", true, { 1.375, 1.375, 1.375, 0.1 }, 3, { 63, 7, 7, 8 } },
    // a common corner of eight blocks
    { "SphereAtCorner1", true, { 2.0, 2.0, 2.0, 0.3 }, 1, { 56, 64 } },
    { "SphereAtCorner2", true, { 2.0, 2.0, 2.0, 0.3 }, 2, { 56, 56, 64 } },
    { "CuboidTwoBlocks", false, { 0.6, 0.1, 0.1, 1.4, 0.4, 0.4 }, 2, { 62, 14, 16 } },
    { "OutsideTheGrid", true, { 10.0, 10.0, 10.0, 1.0 }, 3, { 64, 0, 0, 0 } },
};

class Refine : public ::testing::TestWithParam<RefineCase>
{};

TEST_P(Refine, BlocksPerLevel)
{
    const RefineCase &c = GetParam();
    auto grid           = makeGrid(4, 4, 4);
    RefineCrossAndInsideGbObjectBlockVisitor visitor(makeObject(c), c.refineLevel);
    grid->accept(visitor);
    EXPECT_EQ(countsPerLevel(grid, c.refineLevel), c.expected);
    EXPECT_EQ(grid->getFinestInitializedLevel(), c.expected.back() ? c.refineLevel : 0);
    EXPECT_EQ(grid->getNumberOfBlocks(c.refineLevel + 1), 0);

    // every block at or inside the object is on the refine level
    SPtr<GbObject3D> object = makeObject(c);
    for (const auto &b : allBlocks(grid)) {
        UbTupleDouble3 o = grid->getBlockWorldCoordinates(b);
        UbTupleDouble3 l = grid->getBlockLengths(b);
        if (object->isCellInsideOrCuttingGbObject3D(val<1>(o), val<2>(o), val<3>(o), val<1>(o) + val<1>(l),
                                                    val<2>(o) + val<2>(l), val<3>(o) + val<3>(l))) {
            EXPECT_EQ(b->getLevel(), c.refineLevel) << b->toString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Refine, ::testing::ValuesIn(refineCases),
                         [](const ::testing::TestParamInfo<RefineCase> &p) { return p.param.name; });

TEST(RefineCrossInside, LeavesAnInactiveBlockAlone)
{
    auto grid = makeGrid(4, 4, 4);
    grid->getBlock(1, 1, 1, 0)->setActive(false);
    RefineCrossAndInsideGbObjectBlockVisitor visitor(std::make_shared<GbSphere3D>(1.375, 1.375, 1.375, 0.1), 3);
    grid->accept(visitor);
    EXPECT_EQ(countsPerLevel(grid, 1), (std::vector<int>{ 64, 0 }));
}

TEST(RefineCrossInside, RefusesInvalidLevels)
{
    auto grid   = makeGrid(2, 2, 2);
    auto sphere = std::make_shared<GbSphere3D>(1.0, 1.0, 1.0, 0.3);
    RefineCrossAndInsideGbObjectBlockVisitor noObject;
    RefineCrossAndInsideGbObjectBlockVisitor level0(sphere, 0);
    RefineCrossAndInsideGbObjectBlockVisitor level27(sphere, 27);
    for (Block3DVisitor *v : std::vector<Block3DVisitor *>{ &noObject, &level0, &level27 })
        EXPECT_NE(thrownMessage([&] { grid->accept(*v); }).find("not valid level!"), std::string::npos);
    EXPECT_EQ(grid->getNumberOfBlocks(), 8);

    // a level-25 block cannot be split
    auto deep = makeGrid(1, 1, 1);
    deep->deleteBlocks();
    deep->addBlock(std::make_shared<Block3D>(0, 0, 0, 25));
    RefineCrossAndInsideGbObjectBlockVisitor level26(std::make_shared<GbSphere3D>(0.0, 0.0, 0.0, 1.0), 26);
    EXPECT_NE(thrownMessage([&] { deep->accept(level26); }).find("level > Grid3D::MAXLEVEL"), std::string::npos);
}

TEST(CoarsenCrossInside, MergesCutBlockFamilies)
{
    auto refined = [] {
        auto grid = makeGrid(4, 4, 4);
        RefineCrossAndInsideGbObjectBlockVisitor refine(std::make_shared<GbSphere3D>(2.0, 2.0, 2.0, 0.3), 1);
        grid->accept(refine);
        return grid;
    };

    // one block of the family of (1,1,1) is cut: the family is merged
    auto grid = refined();
    CoarsenCrossAndInsideGbObjectBlockVisitor one(std::make_shared<GbSphere3D>(1.25, 1.25, 1.25, 0.1), 1, 1);
    grid->accept(one);
    EXPECT_EQ(countsPerLevel(grid, 1), (std::vector<int>{ 57, 56 }));
    ASSERT_TRUE(grid->getBlock(1, 1, 1, 0));

    // all eight families at once; merged siblings later in the level's list are skipped
    grid = refined();
    CoarsenCrossAndInsideGbObjectBlockVisitor all(std::make_shared<GbSphere3D>(2.0, 2.0, 2.0, 0.3), 1, 1);
    grid->accept(all);
    EXPECT_EQ(countsPerLevel(grid, 1), (std::vector<int>{ 64, 0 }));

    // an inactive cut block is not merged
    grid = refined();
    grid->getBlock(2, 2, 2, 1)->setActive(false);
    grid->accept(one);
    EXPECT_EQ(countsPerLevel(grid, 1), (std::vector<int>{ 56, 64 }));

    CoarsenCrossAndInsideGbObjectBlockVisitor noObject;
    EXPECT_NE(thrownMessage([&] { grid->accept(noObject); }).find("not valid level!"), std::string::npos);
}

TEST(RefineInterObjects, RefinesBetweenTheTwoSets)
{
    auto sphere = std::make_shared<GbSphere3D>(2.0, 2.0, 2.0, 0.3);

    // block (1,1,1) lies wholly inside the excluded cuboid: 7 of the 8 cut blocks are split
    auto grid = makeGrid(4, 4, 4);
    RefineInterGbObjectsBlockVisitor excluded(sphere, std::make_shared<GbCuboid3D>(0.9, 0.9, 0.9, 2.05, 2.05, 2.05), 0,
                                              0);
    grid->accept(excluded);
    EXPECT_EQ(countsPerLevel(grid, 1), (std::vector<int>{ 57, 56 }));
    EXPECT_TRUE(grid->getBlock(1, 1, 1, 0));

    // an empty first list changes nothing
    grid = makeGrid(4, 4, 4);
    RefineInterGbObjectsBlockVisitor nothing(std::vector<SPtr<GbObject3D>>{}, std::vector<SPtr<GbObject3D>>{ sphere },
                                             0, 1);
    grid->accept(nothing);
    EXPECT_EQ(grid->getNumberOfBlocks(), 64);

    // blocks inside or cut by the first object are split, the inactive one too,
    // and their children again within the level range
    grid = makeGrid(4, 4, 4);
    grid->getBlock(1, 1, 1, 0)->setActive(false);
    auto box = std::make_shared<GbCuboid3D>(0.9, 0.9, 0.9, 2.1, 2.1, 2.1);
    RefineInterGbObjectsBlockVisitor inside(
        std::vector<SPtr<GbObject3D>>{ box },
        std::vector<SPtr<GbObject3D>>{ std::make_shared<GbSphere3D>(10.0, 10.0, 10.0, 1.0) }, 0, 0);
    grid->accept(inside);
    EXPECT_EQ(countsPerLevel(grid, 1), (std::vector<int>{ 37, 216 }));

    RefineInterGbObjectsBlockVisitor twoLevels(box, std::make_shared<GbSphere3D>(10.0, 10.0, 10.0, 1.0), 0, 1);
    grid = makeGrid(4, 4, 4);
    grid->accept(twoLevels);
    // level 1: the cuboid cuts 4 of the 6 half-length layers per axis
    EXPECT_EQ(countsPerLevel(grid, 2), (std::vector<int>{ 37, 216 - 64, 512 }));

    RefineInterGbObjectsBlockVisitor noObjects;
    EXPECT_NE(thrownMessage([&] { grid->accept(noObjects); }).find("not valid level!"), std::string::npos);
}
} // namespace
