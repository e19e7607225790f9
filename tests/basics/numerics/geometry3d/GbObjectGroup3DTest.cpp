/*
 * Checks a group of geometry objects that is given its members by address. The group strings
 * together the surface triangles of its members in the order of adding and passes their changes on
 * to its own observers, while its point, cell and ray queries give fixed values whatever it
 * contains. Centre and radius belong to the group itself and do not depend on the members. The
 * tests create and finalize the members themselves; one that ends earlier than the group has to
 * vanish from its list.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbObjectGroup3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "support/ThrownMessage.h"

namespace
{
// The caller owns the triangles of a surface set and has to finalize each before deleting it. The
// vector still holds the old addresses afterwards, so its elements must not be used again.
void release(std::vector<GbTriangle3D *> &triangles)
{
    for (GbTriangle3D *t : triangles) {
        t->finalize();
        delete t;
    }
}
} // namespace

TEST(GbObjectGroup3D, surfaceOfTheMembersInOrder)
{
    GbCuboid3D first(0, 0, 0, 1, 1, 1), second(5, 5, 5, 6, 6, 6);
    GbObjectGroup3D group;
    EXPECT_TRUE(group.getSurfaceTriangleSet().empty());
    EXPECT_TRUE(group.addGbObject3D(&first));
    EXPECT_TRUE(group.addGbObject3D(&second));
    // Adding the same object twice is refused; otherwise its triangles would appear twice and the
    // size check below would fail.
    EXPECT_FALSE(group.addGbObject3D(&first));

    std::vector<GbTriangle3D *> a   = first.getSurfaceTriangleSet();
    std::vector<GbTriangle3D *> b   = second.getSurfaceTriangleSet();
    std::vector<GbTriangle3D *> all = group.getSurfaceTriangleSet();
    ASSERT_EQ(all.size(), a.size() + b.size());
    // The first cuboid ends at x1 = 1 and the second begins at 5, so the limits 2 and 4 tell which
    // member a triangle came from.
    EXPECT_LT(all.front()->getX1Maximum(), 2.0);
    EXPECT_GT(all.back()->getX1Minimum(), 4.0);
    release(a);
    release(b);
    release(all);
    first.finalize();
    second.finalize();
}

TEST(GbObjectGroup3D, queriesAnswerFixedValues)
{
    GbCuboid3D member(0, 0, 0, 1, 1, 1);
    GbObjectGroup3D group(1, 2, 3, 0.5);
    group.addGbObject3D(&member);
    GbPoint3D p(0.5, 0.5, 0.5), q(2, 2, 2);
    // The point is the middle of the member cuboid, and the answer is still false: members are not
    // consulted.
    EXPECT_FALSE(group.isPointInGbObject3D(0.5, 0.5, 0.5));
    bool flag = false;
    EXPECT_FALSE(group.isPointInGbObject3D(0.5, 0.5, 0.5, flag));
    EXPECT_FALSE(group.isCellCuttingGbObject3D(0, 0, 0, 1, 1, 1));
    EXPECT_FALSE(group.isCellInsideOrCuttingGbObject3D(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(group.getCellVolumeInsideGbObject3D(0, 0, 0, 1, 1, 1), 0.0);
    EXPECT_EQ(group.getIntersectionRaytraceFactor(0, 0, 0, 1, 0, 0), 0.0);
    EXPECT_FALSE(group.hasIntersectionWithDirectedLine(p, q));
    EXPECT_EQ(group.createClippedLine3D(p, q), nullptr);
    EXPECT_TRUE(group.hasRaytracing());
    EXPECT_EQ(group.getCreator(), nullptr);
    EXPECT_EQ(group.getTypeID(), "GbObjectGroup3D");
    EXPECT_EQ(group.getName(), "ObjectGroup");

    EXPECT_EQ(group.getX1Centroid(), 1.0);
    EXPECT_EQ(group.getX2Minimum(), 1.5);
    EXPECT_EQ(group.getX3Maximum(), 3.5);
    group.translate(1, 0, 0);
    // Only the first factor counts and the centre stays: the radius goes from 0.5 to 1 around x1 =
    // 2, giving the range 1 to 3.
    group.scale(2, 7, 7);
    group.rotate(1, 1, 1);
    EXPECT_EQ(group.getX1Minimum(), 1.0);
    EXPECT_EQ(group.getX1Maximum(), 3.0);
    EXPECT_EQ(group.toString(), "GbObjectGroup3D[mid=" + GbPoint3D(2, 2, 3).toString() + ", r=1]");

    const std::string msg = "not implemented.";
    EXPECT_TRUE(throwsWith([&] { group.setRadius(1); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { group.getDistance(&p); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { group.getDistance(1, 2, 3); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { group.setCenterCoordinates(1, 2, 3); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { group.setCenterX1Coordinate(1); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { group.setCenterX2Coordinate(1); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { group.setCenterX3Coordinate(1); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { group.finalize(); }, ubMessage(msg)));

    // A group built without arguments has no centre, so asking for its bounds throws.
    GbObjectGroup3D noCentre;
    EXPECT_TRUE(throwsWith([&] { noCentre.getX1Minimum(); }, ubMessage("the group has no centre point")));

    std::unique_ptr<GbObjectGroup3D> copy(group.clone());
    // A clone does not take over the members.
    EXPECT_TRUE(copy->getGbObject3DList().empty());
    member.finalize();
}

TEST(GbObjectGroup3D, membersChangingAndGoing)
{
    CountingObserver observer;
    GbObjectGroup3D group;
    group.addObserver(&observer);
    // Held by pointer so that this member can end while the group is still alive.
    auto member = std::make_unique<GbCuboid3D>(0, 0, 0, 1, 1, 1);
    GbCuboid3D stays(0, 0, 0, 2, 2, 2);
    group.addGbObject3D(member.get());
    group.addGbObject3D(&stays);
    member->translate(1, 0, 0);
    // At least one notification is required; the exact number is left open.
    EXPECT_GE(observer.changed, 1);
    // a deleted member leaves the list instead of dangling in it
    member->finalize();
    member.reset();
    ASSERT_EQ(group.getGbObject3DList().size(), 1u);
    std::vector<GbTriangle3D *> triangles = group.getSurfaceTriangleSet();
    std::vector<GbTriangle3D *> own       = stays.getSurfaceTriangleSet();
    EXPECT_EQ(triangles.size(), own.size());
    release(triangles);
    release(own);
    EXPECT_TRUE(group.removeGbObject3D(&stays));
    EXPECT_FALSE(group.removeGbObject3D(&stays));
    stays.finalize();
}
