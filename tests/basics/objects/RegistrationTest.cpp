/*
 * Checks that two registration functions alone fill the object and writer factories. The order
 * matters: the factories are first shown to lack the entries, then the functions run, and then
 * each expected name is looked up. Both factories are reached through getInstance(), so the first
 * half holds only if nothing in the same process has registered these classes before.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basics/utilities/UbException.h"
#include "basics/writer/WbWriter.h"
#include "basics/writer/registerWbWriters.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"

// A program that links the library and names no class gets its creators and writers from the
// registration functions alone.
TEST(LibraryRegistration, RegistersCreatorsWriters)
{
    GbObject3DFactory *factory = GbObject3DFactory::getInstance();
    // Has to run before the registration below; afterwards the same call succeeds.
    EXPECT_THROW(factory->createEmptyGbObject3D("GbSphere3D"), UbException);
    EXPECT_EQ(WbWriterFactory::getInstance()->toString().find("WbWriterVtkXmlBinary"), std::string::npos);

    registerGbObject3DCreators();
    registerWbWriters();
    registerGbObject3DCreators(); // a second time changes nothing

    for (const char *name : { "GbCuboid3D", "GbCylinder3D", "GbLine3D", "GbPoint3D", "GbSphere3D", "GbTriangle3D",
                              "GbTriFaceMesh3D", "GbVoxelMatrix3D" }) {
        // The factory returns an object the caller owns. Its creator must report the name it was
        // requested by, which catches a creator registered under another's identifier.
        std::unique_ptr<GbObject3D> object(factory->createEmptyGbObject3D(name));
        ASSERT_TRUE(object) << name;
        EXPECT_EQ(object->getCreator()->getGbObject3DTypeID(), name);
    }
    const std::string listing = WbWriterFactory::getInstance()->toString();
    for (const char *name :
         { "WbWriterAvsASCII", "WbWriterAvsBinary", "WbWriterSunflow", "WbWriterTecPlotASCII", "WbWriterVtkASCII",
           "WbWriterVtkBinary", "WbWriterVtkXmlASCII", "WbWriterVtkXmlBinary", "WbWriterX3D" })
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
}
