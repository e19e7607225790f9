/*
 * Checks that geometric objects survive a round trip through a text file and that
 * GbObject3DFactory finds the right creator for a type name. An object writes its type name
 * followed by its data; the factory consumes the name, has the creator make an empty object and
 * lets that object read the rest. The caller owns what comes back and calls finalize before
 * deleting objects that hold points.
 */
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbPolygon3D.h"
#include "numerics/geometry3d/creator/GbCuboid3DCreator.h"
#include "numerics/geometry3d/creator/GbLine3DCreator.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbPoint3DCreator.h"
#include "numerics/geometry3d/creator/GbPolygon3DCreator.h"
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"
#include "support/ThrownMessage.h"

// Relative to the working directory. Opening a file for writing does not create the directory, so
// it has to exist before the tests run.
static const std::string dir = "geometry3d_factory/";

static std::string readAll(const std::string &name)
{
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(GbObject3DFactory, CuboidObjectFileRoundTrip)
{
    const std::string file = dir + "cuboid.txt";
    {
        GbCuboid3D cuboid(1.5, 2.0, 3.25, -1.0, 0.0, 1e-3); // point 1 above point 2 on every axis
        // The writer lives in this block so that it is gone before the file is read back.
        UbFileOutputASCII out(file);
        cuboid.write(&out);
        cuboid.finalize();
    }
    // The corners are written in the order given, not sorted into minimum and maximum, and each
    // value is followed by a space, including the last.
    EXPECT_EQ(readAll(file), "GbCuboid3D GbPoint3D 1.5 2 3.25 GbPoint3D -1 0 0.001 ");

    UbFileInputASCII in(file);
    std::unique_ptr<GbObject3D> object(GbObject3DFactory::getInstance()->createGbObject3D(&in));
    auto *cuboid = dynamic_cast<GbCuboid3D *>(object.get());
    ASSERT_NE(cuboid, nullptr);
    EXPECT_EQ(cuboid->getPoint1()->toString(), "GbPoint3D[1.5,2,3.25]");
    EXPECT_EQ(cuboid->getPoint2()->toString(), "GbPoint3D[-1,0,0.001]");
    // Reading has to register the cuboid as observer of its new points, otherwise later moves of a
    // corner would go unnoticed.
    EXPECT_TRUE(cuboid->getPoint1()->isObservedBy(cuboid));
    // The file holds no name, so this one comes from the newly made object.
    EXPECT_EQ(cuboid->getName(), "cuboid");
    cuboid->finalize();
}

TEST(GbObject3DFactory, PointAndLineRoundTrip)
{
    const std::string file = dir + "point_line.txt";
    {
        GbPoint3D point(0.1, -2.5, 1e10);
        GbLine3D line(new GbPoint3D(0.0, 0.0, 0.0), new GbPoint3D(3.0, 4.0, 0.0));
        UbFileOutputASCII out(file);
        point.write(&out);
        line.write(&out);
        line.finalize();
    }
    UbFileInputASCII in(file);
    // Both calls share one input: the first must stop right after the point's data so that the
    // second starts at the type name of the line.
    std::unique_ptr<GbObject3D> point(GbObject3DFactory::getInstance()->createGbObject3D(&in));
    std::unique_ptr<GbObject3D> line(GbObject3DFactory::getInstance()->createGbObject3D(&in));
    ASSERT_NE(dynamic_cast<GbPoint3D *>(point.get()), nullptr);
    EXPECT_EQ(point->toString(), "GbPoint3D[0.1,-2.5,1e+10]");
    auto *l = dynamic_cast<GbLine3D *>(line.get());
    ASSERT_NE(l, nullptr);
    EXPECT_DOUBLE_EQ(l->getLength(), 5.0);
    // Moves the end point onto the start point. The length can only follow if the line that was
    // read observes its points.
    l->getPoint2()->translate(-3.0, -4.0, 0.0);
    EXPECT_EQ(l->getLength(), 0.0);
    l->finalize();
}

TEST(GbObject3DFactory, UnknownTypesPolygonsRefused)
{
    const std::string file = dir + "unknown.txt";
    {
        std::ofstream out(file.c_str());
        // Ends the test with a clear message here; otherwise a missing directory would show up
        // later as a puzzling read error.
        ASSERT_TRUE(out) << "test directory missing";
    }
    GbObject3DFactory *factory = GbObject3DFactory::getInstance();
    EXPECT_TRUE(throwsWith([&] { factory->createEmptyGbObject3D("GbNoSuchObject3D"); },
                           ubMessage("factory has no creator for GbNoSuchObject3D")));
    {
        std::ofstream out(file);
        out << "GbUnknown3D 1 2 3\n";
    }
    UbFileInputASCII in(file);
    EXPECT_TRUE(
        throwsWith([&] { factory->createGbObject3D(&in); }, ubMessage("factory has no creator for GbUnknown3D")));

    {
        std::ofstream out(file);
        out << "GbPolygon3D 0\n";
    }
    UbFileInputASCII polygonIn(file);
    // The type name is known to the factory, as an empty polygon can be created by name; it is
    // reading one that is refused.
    EXPECT_TRUE(throwsWith([&] { factory->createGbObject3D(&polygonIn); }, ubMessage("not implemented")));
}

TEST(GbObject3DFactory, EmptyObjectsAndTypeIds)
{
    registerGbObject3DCreators();
    GbObject3DFactory *factory = GbObject3DFactory::getInstance();

    std::unique_ptr<GbObject3D> a(factory->createEmptyGbObject3D("GbPoint3D"));
    std::unique_ptr<GbObject3D> b(factory->createEmptyGbObject3D("GbPoint3D"));
    // Every call makes a new object that belongs to the caller; nothing is shared between the two.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->toString(), "GbPoint3D[0,0,0]");

    GbObject3DCreator *creators[] = { GbCuboid3DCreator::getInstance(), GbLine3DCreator::getInstance(),
                                      GbPoint3DCreator::getInstance(), GbPolygon3DCreator::getInstance() };
    const char *names[]           = { "GbCuboid3D", "GbLine3D", "GbPoint3D", "GbPolygon3D" };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        std::unique_ptr<GbObject3D> object(factory->createEmptyGbObject3D(names[i]));
        EXPECT_EQ(object->getTypeID(), names[i]);
        EXPECT_EQ(object->getCreator(), creators[i]);
        // Creators are single instances, so the pointers themselves can be compared.
        EXPECT_EQ(factory->getCreator(names[i]), creators[i]);
        EXPECT_EQ(creators[i]->toString(), std::string(names[i]) + "Creator");
        std::unique_ptr<ObObject> viaBase(creators[i]->createObObject());
        EXPECT_EQ(viaBase->getTypeID(), names[i]);
        // The parts go first, while the object that holds them is still alive; the unique_ptr then
        // deletes only the object.
        if (auto *cuboid = dynamic_cast<GbCuboid3D *>(object.get())) cuboid->finalize();
        if (auto *line = dynamic_cast<GbLine3D *>(object.get())) line->finalize();
        if (auto *cuboid = dynamic_cast<GbCuboid3D *>(viaBase.get())) cuboid->finalize();
    }

    // one line per entry in byte order of the identifiers, after the factory's name
    const std::string text = factory->toString();
    // rfind with position 0 matches only at the very start of the text.
    ASSERT_EQ(text.rfind("GbObject2DFactory1. GbCuboid3D\n", 0), 0u) << text;
    std::istringstream lines(text.substr(std::string("GbObject2DFactory").size()));
    std::string line, previous;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string prefix = std::to_string(number) + ". ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const std::string id = line.substr(prefix.size());
        // Strictly less also rules out duplicates, and since previous starts out empty the first
        // identifier may not be empty either.
        EXPECT_LT(previous, id);
        previous = id;
    }
    // A lower bound, not an exact count, because the factory is shared by the whole process and
    // other tests may add creators to it.
    EXPECT_GE(number, 7);
    // Comparing the position with the start of the second line makes sure that the match is entry
    // 2 and not the tail of an entry such as 12.
    EXPECT_EQ(text.find("2. GbCylinder3D\n"), text.find("\n") + 1);
}
