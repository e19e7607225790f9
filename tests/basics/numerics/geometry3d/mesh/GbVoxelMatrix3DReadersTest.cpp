/*
 * Checks how raw float files and ASCII vti files become voxel matrices, and that unusable input
 * ends in a UbException. The fixture writes small files into a test directory and hands their
 * paths to the creator with the node counts and a threshold. Accepted files are compared voxel by
 * voxel, which fixes the value order and the threshold rule. The refusals combine wrong counts
 * with short, missing or malformed files, and a seeded loop then mutates both formats and accepts
 * just two outcomes, a matrix or a UbException.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../utilities/FileTestDirectory.h"
#include "../GeometryTestHelpers.h"
#include "MutationFuzz.h"
#include "basics/utilities/UbLogger.h"
#include "numerics/geometry3d/GbVoxelMatrix3D.h"
#include "numerics/geometry3d/creator/GbVoxelMatrix3DCreator.h"

namespace fs = std::filesystem;

namespace
{
// The extent describes 2 x 2 x 1 points. Tests also request other counts with this header, and the
// refusals they expect speak of the number of values, not of the extent.
const std::string vtiHeader = "<VTKFile type=\"ImageData\" version=\"1.0\">\n"
                              "  <ImageData WholeExtent=\"0 1 0 1 0 0\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n"
                              "  <Piece Extent=\"0 1 0 1 0 0\">\n"
                              "    <PointData Scalars=\"v\">\n"
                              "      <DataArray type=\"Float32\" Name=\"v\" format=\"ascii\">\n";
const std::string vtiFooter = "\n      </DataArray>\n    </PointData>\n  </Piece>\n  </ImageData>\n</VTKFile>\n";

// Copies the floats as they lie in memory, in the byte order of the machine and without any
// header.
std::string floatBytes(const std::vector<float> &values)
{
    std::string s(values.size() * sizeof(float), '\0');
    std::memcpy(&s[0], values.data(), s.size());
    return s;
}

class VoxelFiles : public FileTestDirectory
{
protected:
    void SetUp() override
    {
        // This override hides the base version, so the base set-up runs only because it is called
        // here.
        FileTestDirectory::SetUp();
        UbLog::reportingLevel() = logWARNING;
    }
    void TearDown() override { UbLog::reportingLevel() = logINFO; }
    std::string file(const std::string &name, const std::string &content) const
    {
        const std::string path = (dir / name).string();
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode keeps the float bytes unchanged.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The caller owns the returned matrix, as with vti below; the tests put it straight into a
    // unique_ptr.
    GbVoxelMatrix3D *raw(const std::string &path, int nx1, int nx2, int nx3, float threshold) const
    {
        return creator->createFromRawFloatFile(path, nx1, nx2, nx3, threshold);
    }
    GbVoxelMatrix3D *vti(const std::string &path, int nx1, int nx2, int nx3, float threshold) const
    {
        return creator->createFromVtiASCIIFloatFile(path, nx1, nx2, nx3, threshold);
    }
    GbVoxelMatrix3DCreator *creator = GbVoxelMatrix3DCreator::getInstance();
};

bool solid(GbVoxelMatrix3D &m, int x1, int x2, int x3) { return m(x1, x2, x3) == GbVoxelMatrix3D::SOLID; }
} // namespace

TEST_F(VoxelFiles, rawFloatsAboveTheThresholdAreSolid)
{
    const std::string path = file("m.raw", floatBytes({ 0.0f, 1.0f, 0.5f, 2.0f }));
    std::unique_ptr<GbVoxelMatrix3D> m(raw(path, 2, 2, 1, 0.5f));
    EXPECT_EQ(m->getNodesX1(), 2);
    EXPECT_EQ(m->getNodesX2(), 2);
    EXPECT_EQ(m->getNodesX3(), 1);
    EXPECT_FALSE(solid(*m, 0, 0, 0));
    EXPECT_TRUE(solid(*m, 1, 0, 0));
    EXPECT_FALSE(solid(*m, 0, 1, 0)); // 0.5 is not above 0.5 + 1e-7
    EXPECT_TRUE(solid(*m, 1, 1, 0));

    // The margin of 1e-7 also applies at threshold 0: 1e-8 is positive but stays fluid, while 2e-7
    // exceeds the margin and is solid.
    std::unique_ptr<GbVoxelMatrix3D> tiny(raw(file("t.raw", floatBytes({ 1e-8f, 2e-7f })), 2, 1, 1, 0.0f));
    EXPECT_FALSE(solid(*tiny, 0, 0, 0));
    EXPECT_TRUE(solid(*tiny, 1, 0, 0));

    // x1 fastest, then x2, then x3
    std::vector<float> values(3 * 4 * 5, 0.0f);
    // The index is 2 + 3 * (1 + 4 * 3) = 41 of 60. Three different dimensions and a single solid
    // voxel reveal any swapped axis.
    values[2 + 3 * (1 + 4 * 3)] = 1.0f;
    std::unique_ptr<GbVoxelMatrix3D> big(raw(file("b.raw", floatBytes(values)), 3, 4, 5, 0.5f));
    big->calculateNumberOfSolidAndFluid();
    EXPECT_EQ(big->getNumberOfSolid(), 1);
    EXPECT_TRUE(solid(*big, 2, 1, 3));
}

TEST_F(VoxelFiles, vtiValuesAboveTheThresholdAreSolid)
{
    std::unique_ptr<GbVoxelMatrix3D> m(vti(file("m.vti", vtiHeader + "0 1 1 0" + vtiFooter), 2, 2, 1, 0.5f));
    EXPECT_FALSE(solid(*m, 0, 0, 0));
    EXPECT_TRUE(solid(*m, 1, 0, 0));
    EXPECT_TRUE(solid(*m, 0, 1, 0));
    EXPECT_FALSE(solid(*m, 1, 1, 0));

    // The values are separated by a line break as well as blanks, and one uses an exponent. The
    // 0.5 equal to the threshold stays fluid.
    std::unique_ptr<GbVoxelMatrix3D> f(vti(file("f.vti", vtiHeader + "0.25\n0.75 0.5 1e3" + vtiFooter), 2, 2, 1, 0.5f));
    EXPECT_FALSE(solid(*f, 0, 0, 0));
    EXPECT_TRUE(solid(*f, 1, 0, 0));
    EXPECT_FALSE(solid(*f, 0, 1, 0));
    EXPECT_TRUE(solid(*f, 1, 1, 0));
}

TEST_F(VoxelFiles, vtiWrittenByTheMatrixReadsBack)
{
    GbVoxelMatrix3D source(4, 3, 2, GbVoxelMatrix3D::FLUID);
    source(0, 0, 0)        = GbVoxelMatrix3D::SOLID;
    source(3, 2, 1)        = GbVoxelMatrix3D::SOLID;
    source(1, 2, 0)        = GbVoxelMatrix3D::SOLID;
    const std::string base = (dir / "written").string();
    source.writeToVTKImageDataASCII(base);
    // The threshold of 0.5 separates the written fluid values from the solid ones, so the matrix
    // must come back exactly.
    std::unique_ptr<GbVoxelMatrix3D> m(vti(base + ".ascii.vti", 4, 3, 2, 0.5f));
    for (int x3 = 0; x3 < 2; ++x3)
        for (int x2 = 0; x2 < 3; ++x2)
            for (int x1 = 0; x1 < 4; ++x1) EXPECT_EQ((*m)(x1, x2, x3), source(x1, x2, x3)) << x1 << x2 << x3;
}

TEST_F(VoxelFiles, mismatchedCountsRefused)
{
    const std::string rawPath  = file("m.raw", floatBytes({ 0.0f, 1.0f, 0.5f, 2.0f }));
    // Four floats take 16 bytes, so cutting to 15 leaves the last one incomplete.
    const std::string shortRaw = file("s.raw", floatBytes({ 0.0f, 1.0f, 0.5f, 2.0f }).substr(0, 15));
    const std::string vtiPath  = file("m.vti", vtiHeader + "0 1 1 0" + vtiFooter);
    const std::string mismatch = "number of nodes doesn't match filesize";
    const std::string positive = "must be positive";
    // The message is searched for as a part of the exception text, so surrounding details such as
    // the path may vary.
    struct Case {
        const char *what;
        std::function<GbVoxelMatrix3D *()> read;
        std::string message;
    };
    // The counts aim at the size check. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, and
    // the largest counts overflow even 64 bits. -2 * -2 * 1 gives 4, the true number of values, so
    // each count must be checked for its sign and not just the product.
    const std::vector<Case> cases = {
        { "raw of 15 bytes", [&] { return raw(shortRaw, 2, 2, 1, 0.5f); }, mismatch },
        { "raw, counts too small", [&] { return raw(rawPath, 1, 2, 1, 0.5f); }, mismatch },
        { "raw 2048^3", [&] { return raw(rawPath, 2048, 2048, 2048, 0.5f); }, mismatch },
        { "raw, largest counts", [&] { return raw(rawPath, 2147483647, 2147483647, 2147483647, 0.5f); }, mismatch },
        { "raw, product wrapping 32 bits", [&] { return raw(rawPath, 65536, 65536, 1, 0.5f); }, mismatch },
        { "raw, negative count", [&] { return raw(rawPath, -2, -2, 1, 0.5f); }, positive },
        { "raw, zero count", [&] { return raw(rawPath, 0, 2, 2, 0.5f); }, positive },
        { "raw missing", [&] { return raw((dir / "none").string(), 1, 1, 1, 0.5f); }, "could not open file " },
        { "vti 2048^3", [&] { return vti(vtiPath, 2048, 2048, 2048, 0.5f); }, "is too short for" },
        { "vti, largest counts", [&] { return vti(vtiPath, 2147483647, 2147483647, 2147483647, 0.5f); },
          "is too short for" },
        { "vti, negative count", [&] { return vti(vtiPath, 2, -1, 2, 0.5f); }, positive },
        { "vti, zero count", [&] { return vti(vtiPath, 2, 2, 0, 0.5f); }, positive },
        { "vti, fewer values", [&] { return vti(vtiPath, 5, 1, 1, 0.5f); }, "holds fewer than 5 values" },
        { "vti, more values", [&] { return vti(vtiPath, 3, 1, 1, 0.5f); }, "holds more than 3 values" },
        { "vti, a word among the values",
          [&] { return vti(file("w.vti", vtiHeader + "0 1 x 0" + vtiFooter), 2, 2, 1, 0.5f); }, "holds fewer than 4" },
        { "vti missing", [&] { return vti((dir / "none").string(), 1, 1, 1, 0.5f); }, "could not open file " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            std::unique_ptr<GbVoxelMatrix3D> m(c.read());
            ADD_FAILURE() << "accepted";
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(VoxelFiles, mutatedFilesMatrixOrThrow)
{
    // The fixed seed repeats the same mutations on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    const std::string rawContent = floatBytes({ 0.0f, 1.0f, 0.5f, 2.0f, 3.0f, -1.0f, 0.7f, 0.1f });
    const std::string vtiContent = vtiHeader + "0 1 1 0 1 0 0 1" + vtiFooter;
    int matrices = 0, refused = 0;
    for (int i = 0; i < 1500; ++i) {
        const bool isRaw       = i % 2 == 0;
        const std::string path = file(isRaw ? "f.raw" : "f.vti", fuzz::mutate(isRaw ? rawContent : vtiContent, rng));
        // mutated counts too: small, zero, negative and huge
        const int counts[] = { 2, 1, 0, -3, 8, 4, 65536, 2147483647 };
        // Most rounds keep 2 x 2 x 2, which fits the eight values. For example, i = 24 is raw with
        // n1 = counts[3] = -3, and i = 5 is vti with n3 = counts[1] = 1.
        const int n1 = counts[i % 8 == 0 ? (i / 8) % 8 : 0], n2 = 2, n3 = (i % 5 == 0) ? counts[(i / 5) % 8] : 2;
        try {
            std::unique_ptr<GbVoxelMatrix3D> m(isRaw ? raw(path, n1, n2, n3, 0.5f) : vti(path, n1, n2, n3, 0.5f));
            ASSERT_EQ(m->getNodesX1(), n1);
            ++matrices;
        } catch (const UbException &) {
            ++refused;
        }
    }
    // Both outcomes must occur often, otherwise a reader that refuses or accepts everything would
    // pass.
    EXPECT_GT(matrices, 100);
    EXPECT_GT(refused, 100);
}
