/*
 * Tests a voxel matrix in memory and through its files. Most tests start from one irregular sample
 * or from a small block with a few voxels set, so the expected indices, counts and link factors
 * can be worked out by hand. In-memory checks cover bounds, point and cell queries, filling of
 * closed voids, turns and mirrors. File checks write the matrix in several VTK formats, let a
 * Python script print what it reads, and compare that with the matrix and with the class's own
 * reader. Files go to a relative directory that the matrix writers create when needed.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../GeometryTestHelpers.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbMath.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/GbVoxelMatrix3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "support/ThrownMessage.h"

#ifndef NAVREL_VTI_DUMP
#error "NAVREL_VTI_DUMP must name vti_dump.py"
#endif

namespace
{
const std::string dir = "voxel_files";
const float S         = GbVoxelMatrix3D::SOLID;
const float F         = GbVoxelMatrix3D::FLUID;

// What the script printed, parsed. The flag becomes true only after a clean exit and a complete
// parse; the raw text is kept for failure messages.
struct VtiRead {
    bool ok{ false };
    std::string text;
    int dims[3]{};
    double origin[3]{}, spacing[3]{};
    std::vector<double> values;
};

VtiRead vtkRead(const std::string &kind, const std::string &file)
{
    VtiRead r;
    // The macro is joined with the neighbouring literals, so it must expand to a string literal.
    // Error output is merged into the pipe and so ends up in the text shown on failure. The single
    // quotes allow blanks in the file name but not an apostrophe.
    const std::string cmd = "/usr/bin/python3 " NAVREL_VTI_DUMP " " + kind + " '" + file + "' 2>&1";
    FILE *p               = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof(buf), p)) r.text.append(buf, n);
    // A script that fails leaves its output in text and ok at false, so nothing is parsed from an
    // error message.
    if (pclose(p) != 0) return r;
    std::istringstream in(r.text);
    std::string w;
    long n = 0;
    in >> w >> r.dims[0] >> r.dims[1] >> r.dims[2];
    in >> w >> r.origin[0] >> r.origin[1] >> r.origin[2];
    in >> w >> r.spacing[0] >> r.spacing[1] >> r.spacing[2];
    in >> w >> n;
    // The count stays 0 if anything before it could not be parsed, so a broken header does not
    // size the vector. Too few values afterwards leave the stream failed and ok false.
    r.values.resize(static_cast<std::size_t>(n));
    for (double &v : r.values) in >> v;
    r.ok = static_cast<bool>(in);
    return r;
}

std::string readBytes(const std::string &path)
{
    // Binary mode matters for the appended and binary formats. A file that cannot be opened gives
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// 2 x 3 x 4 matrix with an irregular solid set, origin and spacing set.
std::unique_ptr<GbVoxelMatrix3D> sample()
{
    // The two trailing arguments are the thresholds used when reading a file: only values of
    // exactly 1 become solid. Three different dimensions and spacings make mixed-up axes visible.
    // The rule below picks one j for each pair (i, k), so 8 of the 24 voxels are solid; (0,0,0)
    // and (1,1,0) are, (1,0,0) is not.
    auto vm = std::make_unique<GbVoxelMatrix3D>(2, 3, 4, F, 1.0, 1.0);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 2; ++i)
                if ((i + 2 * j + 5 * k) % 3 == 0) (*vm)(i, j, k) = S;
    vm->setVoxelMatrixMininum(0.5, -1.0, 2.0);
    vm->setVoxelMatrixDelta(0.25, 0.5, 1.0);
    return vm;
}

std::vector<float> values(GbVoxelMatrix3D &vm)
{
    // Copies the data in storage order, x1 fastest, so comparing two results also compares the
    // layout.
    const auto &v = vm.getVoxelMatrix().getDataVector();
    return { v.begin(), v.end() };
}
} // namespace

TEST(GbVoxelMatrix3D, DefaultsAndBounds)
{
    GbVoxelMatrix3D empty;
    EXPECT_EQ("VoxelMatrix3D", empty.getName());
    EXPECT_EQ("GbVoxelMatrix3D", empty.getTypeID());
    EXPECT_EQ(0.0, empty.getX1Maximum());
    std::unique_ptr<GbVoxelMatrix3D> vm = sample();
    EXPECT_DOUBLE_EQ(0.5 + 2 * 0.25, vm->getX1Maximum()); // N voxels, not N - 1
    EXPECT_DOUBLE_EQ(-1.0 + 3 * 0.5, vm->getX2Maximum());
    // The minimum is 2 and four voxels of size 1 follow, so the centre is 2 + 4 / 2 = 4.
    EXPECT_DOUBLE_EQ(4.0, vm->getX3Centroid());
    EXPECT_TRUE(throwsWith([] { GbVoxelMatrix3D m(2, -1, 1, 0.0f); }, ubMessage("negative voxel count")));
}

TEST(GbVoxelMatrix3D, PointTestRoundsHalfAway)
{
    GbVoxelMatrix3D vm(3, 1, 1, F);
    vm(1, 0, 0) = S;
    struct Case {
        double x;
        bool inside;
    } cases[] = {
        { 1.0, true },                     // centre of voxel 1
        { 0.5, true },                     // halfway between 0 and 1: the farther voxel
        { 0.49, false },                   // voxel 0
        { 1.5, false },                    // halfway between 1 and 2: voxel 2
        { 1.49, true },  { -0.49, false }, // within half a voxel below the minimum: voxel 0
        { 2.6, false },                    // beyond the last voxel
    };
    for (const Case &c : cases) EXPECT_EQ(c.inside, vm.isPointInGbObject3D(c.x, 0.0, 0.0)) << c.x;
    // Voxel 0 was fluid in the cases above, where -0.49 gave false. Making it solid shows that the
    // point really falls into voxel 0, while -0.51 rounds to index -1 and lies outside.
    vm(0, 0, 0) = S;
    EXPECT_TRUE(vm.isPointInGbObject3D(-0.49, 0.0, 0.0));
    EXPECT_FALSE(vm.isPointInGbObject3D(-0.51, 0.0, 0.0));
    // Starts as true so that the reset to false by the call can be seen.
    bool onBoundary = true;
    EXPECT_TRUE(vm.isPointInGbObject3D(1.0, 0.0, 0.0, onBoundary));
    EXPECT_FALSE(onBoundary);
    // nearly one counts for the point test, not for the count
    vm(2, 0, 0) = 0.9999999f;
    EXPECT_TRUE(vm.isPointInGbObject3D(2.0, 0.0, 0.0));
    // The neighbour in direction x1 is the nearly solid voxel 2. It counts as solid here too, and
    // the factor is half the distance of 1.
    EXPECT_DOUBLE_EQ(0.5, vm.getIntersectionRaytraceFactor(1.0, 0.0, 0.0, 1.0, 0.0, 0.0));
    vm.calculateNumberOfSolidAndFluid();
    // Counting compares exactly: voxels 0 and 1 are solid, and the voxel at 0.9999999 goes to the
    // fluid side.
    EXPECT_EQ(2, vm.getNumberOfSolid());
    EXPECT_EQ(1, vm.getNumberOfFluid());
}

TEST(GbVoxelMatrix3D, CellTestsLookAtTheBoxOnly)
{
    GbVoxelMatrix3D vm(4, 4, 4, S);
    // Even a cell amid solid voxels is reported as cutting and not as inside, so callers cannot
    // use these tests to find fully solid cells.
    EXPECT_FALSE(vm.isCellInsideGbObject3D(1, 1, 1, 2, 2, 2));
    EXPECT_TRUE(vm.isCellCuttingGbObject3D(1, 1, 1, 2, 2, 2));
    EXPECT_TRUE(vm.isCellInsideOrCuttingGbObject3D(-1, -1, -1, 0, 0, 0)); // touching corner
    EXPECT_FALSE(vm.isCellInsideOrCuttingGbObject3D(-1, -1, -1, -0.1, 0, 0));
    // The box ends at 0 + 4 * 1 = 4 in x3, and a cell starting at 4.1 misses it although x1 and x2
    // overlap.
    EXPECT_FALSE(vm.isCellInsideOrCuttingGbObject3D(1, 1, 4.1, 2, 2, 5));
}

TEST(GbVoxelMatrix3D, RaytraceFactorsAlongLinks)
{
    GbVoxelMatrix3D vm(5, 5, 5, F);
    // With a spacing of 2 in x2, the query point (2, 4, 2) is the centre of voxel (2, 2, 2).
    vm.setVoxelMatrixDelta(1.0, 2.0, 1.0);
    vm(3, 2, 2)     = S; // east of the centre voxel
    vm(3, 3, 2)     = S; // north-east
    vm(1, 1, 1)     = S; // bottom-south-west
    // Diagonal directions are passed as unit vectors. The factor is half the distance to the
    // neighbouring voxel if that one is solid, otherwise 0. Direction (s2, s2, 0) reaches voxel
    // (3, 3, 2) at distance sqrt(1 + 4), so the factor is about 1.118.
    const double s2 = UbMath::one_over_sqrt2, s3 = UbMath::one_over_sqrt3;
    struct Case {
        double r[3];
        double factor;
    } cases[] = {
        { { 1, 0, 0 }, 0.5 },
        { { -1, 0, 0 }, 0.0 },
        { { s2, s2, 0 }, 0.5 * std::sqrt(1.0 + 4.0) },
        { { -s3, -s3, -s3 }, 0.5 * std::sqrt(1.0 + 4.0 + 1.0) },
        { { 0, 0, 1 }, 0.0 },
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.factor, vm.getIntersectionRaytraceFactor(2.0, 4.0, 2.0, c.r[0], c.r[1], c.r[2]))
            << c.r[0] << " " << c.r[1] << " " << c.r[2];
    // toward a neighbour outside the matrix
    EXPECT_EQ(0.0, vm.getIntersectionRaytraceFactor(4.0, 4.0, 2.0, 1, 0, 0));
    // The voxel index for such a coordinate does not fit an integer, yet the call must still
    // return 0.
    EXPECT_EQ(0.0, vm.getIntersectionRaytraceFactor(1e300, 4.0, 2.0, 1, 0, 0));
    // Components of 1 and 0.5 belong to no link between neighbouring voxels, so the direction is
    // refused.
    EXPECT_TRUE(throwsWith([&] { vm.getIntersectionRaytraceFactor(2.0, 4.0, 2.0, 1.0, 0.5, 0.0); },
                           ubMessage("nur fuer diskrete Boltzmannrichungen implementiert!!!")));
}

TEST(GbVoxelMatrix3D, ClosedVoidsBecomeSolid)
{
    // 7 x 7 x 7 solid block; fluid: a region touching voxel (0,0,0), a closed cavity, and a voxel
    // that meets the first region only at a corner
    GbVoxelMatrix3D vm(7, 7, 7, S);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) vm(i, j, k) = F;
    vm(2, 2, 2) = F;    // corner contact with (1,1,1)
    vm(3, 3, 3) = F;    // corner contact with (2,2,2): still connected
    vm(5, 5, 5) = F;    // closed cavity
    vm(5, 5, 3) = 0.5f; // neither fluid nor solid: becomes solid
    // Keeps the fluid region that can be reached from the first fluid voxel, where contact at a
    // corner is enough, and turns the rest solid. The chain runs from (1,1,1) over (2,2,2) to
    // (3,3,3).
    vm.setClosedVoidSpaceToSolid();
    EXPECT_EQ(F, vm(0, 0, 0));
    EXPECT_EQ(F, vm(1, 1, 1));
    EXPECT_EQ(F, vm(2, 2, 2));
    EXPECT_EQ(F, vm(3, 3, 3));
    EXPECT_EQ(S, vm(5, 5, 5));
    EXPECT_EQ(S, vm(5, 5, 3));
    vm.calculateNumberOfSolidAndFluid();
    // Eight voxels of the 2 x 2 x 2 corner plus the two linked diagonally.
    EXPECT_EQ(10, vm.getNumberOfFluid());

    // the seed is the first fluid voxel in scan order (x1 fastest): the other region closes
    GbVoxelMatrix3D two(4, 1, 3, S);
    // With x1 fastest, (3, 0, 0) has scan position 3 and (0, 0, 2) has position 4 * 2 = 8, so the
    // first one is the seed despite its larger x1.
    two(3, 0, 0) = F;
    two(0, 0, 2) = F;
    two.setClosedVoidSpaceToSolid();
    EXPECT_EQ(F, two(3, 0, 0));
    EXPECT_EQ(S, two(0, 0, 2));

    GbVoxelMatrix3D solid(2, 2, 2, S);
    solid(1, 1, 1) = 0.5f;
    solid.setClosedVoidSpaceToSolid(); // no fluid voxel: unchanged
    EXPECT_EQ(0.5f, solid(1, 1, 1));
}

TEST(GbVoxelMatrix3D, FourTurnsOrTwoMirrorsRestore)
{
    using Op = void (GbVoxelMatrix3D::*)();
    // The casts pick the overload without arguments for the quarter turns. The number of calls is
    // what brings the matrix back to its start.
    const struct {
        Op op;
        int times;
        const char *name;
    } cases[] = {
        { static_cast<Op>(&GbVoxelMatrix3D::rotate90aroundX), 4, "x" },
        { static_cast<Op>(&GbVoxelMatrix3D::rotate90aroundY), 4, "y" },
        { static_cast<Op>(&GbVoxelMatrix3D::rotate90aroundZ), 4, "z" },
        { &GbVoxelMatrix3D::mirrorX, 2, "mirror x" },
        { &GbVoxelMatrix3D::mirrorY, 2, "mirror y" },
        { &GbVoxelMatrix3D::mirrorZ, 2, "mirror z" },
    };
    for (const auto &c : cases) {
        std::unique_ptr<GbVoxelMatrix3D> vm = sample();
        const std::vector<float> before     = values(*vm);
        const double c1 = vm->getX1Centroid(), c2 = vm->getX2Centroid(), c3 = vm->getX3Centroid();
        ((*vm).*c.op)();
        // One call must change the data, otherwise an operation that does nothing would pass the
        // comparison after the full cycle.
        EXPECT_NE(before, values(*vm)) << c.name;
        for (int i = 1; i < c.times; ++i) ((*vm).*c.op)();
        EXPECT_EQ(before, values(*vm)) << c.name;
        EXPECT_EQ(2u, vm->getVoxelMatrix().getNX1()) << c.name;
        EXPECT_EQ(4u, vm->getVoxelMatrix().getNX3()) << c.name;
        EXPECT_NEAR(c1, vm->getX1Centroid(), 1e-12) << c.name;
        EXPECT_NEAR(c2, vm->getX2Centroid(), 1e-12) << c.name;
        EXPECT_NEAR(c3, vm->getX3Centroid(), 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(0.25, vm->getVoxelMatrixDeltaX1()) << c.name;
        EXPECT_DOUBLE_EQ(0.5, vm->getVoxelMatrixDeltaX2()) << c.name;
    }

    // one quarter turn about x1: 2 x 3 x 4 becomes 2 x 4 x 3 about the same centre
    std::unique_ptr<GbVoxelMatrix3D> vm = sample();
    const float corner                  = (*vm)(1, 2, 3);
    vm->rotate90aroundX();
    EXPECT_EQ(4u, vm->getVoxelMatrix().getNX2());
    EXPECT_EQ(3u, vm->getVoxelMatrix().getNX3());
    EXPECT_EQ(4, vm->getNodesX2());
    // The turn sends voxel (i, j, k) to (i, 3 - k, j), so (1, 2, 3) lands on (1, 0, 2).
    EXPECT_EQ(corner, (*vm)(1, 0, 2));
    // The spacings turn with the axes: the new x2 spacing is the old x3 spacing of 1. The centre
    // stays at -1 + 3 * 0.5 / 2 = -0.25 although the extent in x2 grows from 1.5 to 4.
    EXPECT_DOUBLE_EQ(1.0, vm->getVoxelMatrixDeltaX2());
    EXPECT_DOUBLE_EQ(-0.25, vm->getX2Centroid());
    EXPECT_DOUBLE_EQ(4.0, vm->getX3Centroid());
}

TEST(GbVoxelMatrix3D, RotationAboutX2Resamples)
{
    // 5 x 1 x 5 voxels centred on -2..2 in x1 and x3
    GbVoxelMatrix3D vm(5, 1, 5, F);
    vm.setVoxelMatrixMininum(-2.0, 0.0, -2.0);
    vm(3, 0, 2) = S; // (x1, x3) = (1, 0)
    vm(0, 0, 4) = S; // (-2, 2): its image (2, 2) stays
    // The angle is in radians, unlike the fixed 90 degree turns. This turn takes (x1, x3) to (x3,
    // -x1), and an index is the coordinate plus 2: (1, 0) goes to (0, -1), which is voxel (2, 0,
    // 1).
    vm.rotateAroundY(0.5 * UbMath::PI);
    EXPECT_EQ(S, vm(2, 0, 1)); // (0, -1)
    EXPECT_EQ(S, vm(4, 0, 4)); // (2, 2)
    EXPECT_EQ(F, vm(3, 0, 2));
    vm.calculateNumberOfSolidAndFluid();
    EXPECT_EQ(2, vm.getNumberOfSolid());

    // the identity keeps the voxels except those that land on index 0, and fills a single hole
    GbVoxelMatrix3D ring(5, 1, 5, F);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k)
            if (i != 2 || k != 2) ring(i, 0, k) = S;
    ring(0, 0, 3) = S;
    ring.rotateAroundY(0.0);
    EXPECT_EQ(S, ring(2, 0, 2)); // eight solid cells around it
    EXPECT_EQ(F, ring(0, 0, 3));
    ring.calculateNumberOfSolidAndFluid();
    // Eight voxels of the ring and the filled centre make nine; the one at index 0 is gone.
    EXPECT_EQ(9, ring.getNumberOfSolid());
}

TEST(GbVoxelMatrix3D, NodeCountsMustMatchTheMatrix)
{
    GbVoxelMatrix3D vm(2, 2, 2, F);
    // Resizing through the reference changes the data but not the node counts stored beside it.
    // Both methods must notice this before they loop over the voxels.
    vm.getVoxelMatrix().resize(3, 2, 2, F);
    EXPECT_TRUE(throwsWith([&] { vm.calculateNumberOfSolidAndFluid(); },
                           ubMessage("node counts differ from the dimensions of the voxel matrix")));
    EXPECT_TRUE(throwsWith([&] { vm.setClosedVoidSpaceToSolid(); },
                           ubMessage("node counts differ from the dimensions of the voxel matrix")));
}

TEST(GbVoxelMatrix3D, TranslateNotifiesCloneCopies)
{
    std::unique_ptr<GbVoxelMatrix3D> vm = sample();
    CountingObserver observer;
    vm->addObserver(&observer);
    vm->setCenterCoordinates(0.0, 0.0, 0.0);
    EXPECT_EQ(1, observer.changed);
    EXPECT_NEAR(0.0, vm->getX1Centroid(), 1e-12);
    std::unique_ptr<GbVoxelMatrix3D> copy(vm->clone());
    EXPECT_EQ(values(*vm), values(*copy));
    EXPECT_DOUBLE_EQ(vm->getX3Minimum(), copy->getX3Minimum());
    EXPECT_DOUBLE_EQ(0.5, copy->getVoxelMatrixDeltaX2());
    // The observer is declared after the matrix and destroyed before it, so it must not stay
    // registered.
    vm->removeObserver(&observer);
}

TEST(GbVoxelMatrixFiles, ReadByVtkAndOwnReader)
{
    std::unique_ptr<GbVoxelMatrix3D> vm = sample();
    vm->writeToVTKImageDataASCII(dir + "/sample");
    const std::string file = dir + "/sample.ascii.vti";
    const std::string text = readBytes(file);
    // The extents are inclusive point indices, so 2 x 3 x 4 voxels are written as 0 1, 0 2 and 0
    // 3.
    EXPECT_NE(std::string::npos, text.find("WholeExtent=\"0 1 0 2 0 3\""));

    const VtiRead r = vtkRead("xml", file);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(2, r.dims[0]);
    EXPECT_EQ(3, r.dims[1]);
    EXPECT_EQ(4, r.dims[2]);
    EXPECT_DOUBLE_EQ(-1.0, r.origin[1]);
    EXPECT_DOUBLE_EQ(0.25, r.spacing[0]);
    const std::vector<float> expected = values(*vm);
    ASSERT_EQ(24u, r.values.size());
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(expected[i], r.values[i]) << i;

    GbVoxelMatrix3D back(2, 3, 4, F, 1.0, 1.0);
    back.readMatrixFromVtiASCIIFile(file);
    EXPECT_EQ(expected, values(back));

    // thresholds are inclusive; an empty range makes nothing solid
    GbVoxelMatrix3D all(2, 3, 4, F, 0.0, 1.0);
    all.readMatrixFromVtiASCIIFile(file);
    all.calculateNumberOfSolidAndFluid();
    EXPECT_EQ(24, all.getNumberOfSolid());
    // The lower threshold 1 lies above the upper threshold 0, so no value can satisfy both.
    GbVoxelMatrix3D none(2, 3, 4, F, 1.0, 0.0);
    none.readMatrixFromVtiASCIIFile(file);
    none.calculateNumberOfSolidAndFluid();
    EXPECT_EQ(0, none.getNumberOfSolid());
}

TEST(GbVoxelMatrixFiles, VtkReadsAppendedAndLegacy)
{
    std::unique_ptr<GbVoxelMatrix3D> vm = sample();
    const std::vector<float> expected   = values(*vm);
    vm->writeToVTKImageDataAppended(dir + "/app");
    // Both legacy writers can share one base name because each adds its own ending.
    vm->writeToLegacyVTKASCII(dir + "/leg");
    vm->writeToLegacyVTKBinary(dir + "/leg");
    const struct {
        const char *kind;
        std::string file;
    } cases[] = { { "xml", dir + "/app.appended.vti" },
                  { "legacy", dir + "/leg.ascii.vtk" },
                  { "legacy", dir + "/leg.binary.vtk" } };
    for (const auto &c : cases) {
        const VtiRead r = vtkRead(c.kind, c.file);
        ASSERT_TRUE(r.ok) << c.file << ": " << r.text;
        EXPECT_EQ(3, r.dims[1]) << c.file;
        EXPECT_DOUBLE_EQ(2.0, r.origin[2]) << c.file;
        ASSERT_EQ(24u, r.values.size()) << c.file;
        for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(expected[i], r.values[i]) << c.file << " " << i;
    }
    const std::string app = readBytes(dir + "/app.appended.vti");
    // The marker is three blanks and an underscore. Right behind these four characters stands an 8
    // byte length, here 24 floats * 4 = 96. It is copied with memcpy because its position in the
    // string need not be aligned.
    const std::size_t at  = app.find("   _");
    ASSERT_NE(std::string::npos, at);
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, app.data() + at + 4, 8);
    EXPECT_EQ(96u, bytes);
    const std::string bin = readBytes(dir + "/leg.binary.vtk");
    // The value 1 as a float with the highest byte first. The explicit length is needed because a
    // C string would end at the first zero byte.
    const std::string one("\x3F\x80\x00\x00", 4);
    EXPECT_EQ(0u, bin.find("# vtk DataFile Version 3.0\n"));
    EXPECT_NE(std::string::npos, bin.find("LOOKUP_TABLE default\n" + one)); // voxel 0 is solid
}

TEST(GbVoxelMatrixFiles, WritersCreateDirectories)
{
    GbVoxelMatrix3D vm(1, 1, 1, S);
    const std::string base = dir + "/new/deeper/vm";
    vm.writeToVTKImageDataASCII(base);
    EXPECT_FALSE(readBytes(base + ".ascii.vti").empty());
    // No directory can be created under /proc, so opening fails, and the message shows the name
    // with the ending already added.
    EXPECT_TRUE(throwsWith([&] { vm.writeToLegacyVTKASCII("/proc/no/such/vm"); },
                           ubMessage("can not open /proc/no/such/vm.ascii.vtk")));
}

TEST(GbVoxelMatrixFiles, ShortOrMalformedRefused)
{
    std::unique_ptr<GbVoxelMatrix3D> vm = sample();
    vm->writeToVTKImageDataASCII(dir + "/ok");
    const std::string ok       = readBytes(dir + "/ok.ascii.vti");
    // The values begin after the first run of eight blanks in the file, and the cases below cut or
    // replace the text from there.
    const std::size_t valuesAt = ok.find("        ") + 8;
    // The first two cases end too early or meet a word after two values. The last has an intact
    // file but asks for 2000000^3 = 8e18 values, which still fits a signed 64 bit integer and must
    // be refused by the file size.
    const struct {
        const char *name;
        std::string text;
        int n[3];
        const char *message;
    } cases[] = {
        { "short.vti", ok.substr(0, valuesAt + 10), { 2, 3, 4 }, "holds fewer than 24 readable values" },
        { "bad.vti", ok.substr(0, valuesAt) + "1 0 x 1", { 2, 3, 4 }, "holds fewer than 24 readable values" },
        { "huge.vti", ok, { 2000000, 2000000, 2000000 }, "is too short for 8000000000000000000 values" },
    };
    for (const auto &c : cases) {
        const std::string f = dir + "/" + c.name;
        std::ofstream(f, std::ios::binary) << c.text;
        GbVoxelMatrix3D m(1, 1, 1, F, 1.0, 1.0);
        // node counts as a reader of the parameters sets them
        UbFileOutputASCII out(dir + "/params.txt");
        // The order is fixed by the reader: type name, minimum, spacing, node counts, both
        // thresholds, two flags and the file name. The second flag says that the voxels come from
        // the named file.
        out.writeString("GbVoxelMatrix3D");
        for (double v : { 0.0, 0.0, 0.0, 1.0, 1.0, 1.0 }) out.writeDouble(v);
        for (int v : c.n) out.writeInteger(v);
        out.writeDouble(1.0);
        out.writeDouble(1.0);
        out.writeBool(true);
        out.writeBool(true);
        out.writeString(f);
        // Closed explicitly because the same path is opened for reading next, while this object is
        // still in scope.
        out.close();
        UbFileInputASCII in(dir + "/params.txt");
        // Takes the type name off the stream, since read expects to start at the minimum. With the
        // factory below this is not done by hand.
        in.readString();
        try {
            m.read(&in);
            ADD_FAILURE() << c.name << ": nothing thrown";
        } catch (const UbException &e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << c.name << ": " << e.what();
        }
    }
    GbVoxelMatrix3D m(1, 1, 1, F);
    EXPECT_TRUE(throwsWith([&] { m.readMatrixFromVtiASCIIFile(dir + "/missing.vti"); },
                           ubMessage("could not open file " + dir + "/missing.vti")));
}

TEST(GbVoxelMatrixFiles, SerialisedThroughVti)
{
    std::unique_ptr<GbVoxelMatrix3D> vm = sample();
    {
        // Without a file name set, write puts out the parameters first and throws afterwards. The
        // text checked below is therefore in the file despite the exception.
        UbFileOutputASCII out(dir + "/fresh.txt");
        EXPECT_TRUE(throwsWith([&] { vm->write(&out); },
                               ubMessage("void GbVoxelMatrix3D::write(UbFileOutput* out)  - geht ned")));
    }
    EXPECT_NE(std::string::npos, readBytes(dir + "/fresh.txt").find("1 1 true false"));

    vm->writeToVTKImageDataASCII(dir + "/ser");
    // The text file carries only the parameters and this name, so the vti file has to exist before
    // the object is read back.
    vm->setTransferViaFilename(true, dir + "/ser.ascii.vti");
    {
        UbFileOutputASCII out(dir + "/ser.txt");
        vm->write(&out);
    }
    UbFileInputASCII in(dir + "/ser.txt");
    std::unique_ptr<GbObject3D> obj(GbObject3DFactory::getInstance()->createGbObject3D(&in));
    auto *back = dynamic_cast<GbVoxelMatrix3D *>(obj.get());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(values(*vm), values(*back));
    EXPECT_DOUBLE_EQ(vm->getX2Maximum(), back->getX2Maximum());

    const std::string f = dir + "/noref.txt";
    // Starts without a type name because read is called directly. The final false means that no
    // file name follows, and read refuses that.
    std::ofstream(f) << "0 0 0 1 1 1 1 1 1 1 1 true false\n";
    UbFileInputASCII in2(f);
    GbVoxelMatrix3D m;
    EXPECT_TRUE(
        throwsWith([&] { m.read(&in2); }, ubMessage("void GbVoxelMatrix3D::read(UbFileOutput* out)  - geht ned")));
}
