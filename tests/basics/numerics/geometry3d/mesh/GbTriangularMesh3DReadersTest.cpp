/*
 * Runs the STL, GTS, PLY and RAW readers of GbTriangularMesh3DCreator on one tetrahedron, which a
 * fixture function writes out for each format. The formats table pairs fixture, reader and
 * expected counts, and the tests for the intact and the mutated inputs loop over it. Text reaches
 * a reader either through a file in the test directory, where the extension picks the reader, or
 * straight from memory through readText(). Readers return meshes that the caller owns, so the
 * tests hold results in a unique_ptr or delete them.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../utilities/FileTestDirectory.h"
#include "../GeometryTestHelpers.h"
#include "MutationFuzz.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbStringInputASCII.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbTriangularMesh3D.h"
#include "numerics/geometry3d/creator/GbTriangularMesh3DCreator.h"
#include "support/ThrownMessage.h"

namespace fs = std::filesystem;

namespace
{
using Reader = GbTriangularMesh3D *(*)(UbFileInput *, std::string);

// tetrahedron on the unit corner, faces oriented outwards
const double tetNodes[4][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
const int tetFaces[4][3]    = { { 0, 2, 1 }, { 0, 1, 3 }, { 0, 3, 2 }, { 1, 2, 3 } };

std::string nodeLine(int n)
{
    std::ostringstream s;
    s << tetNodes[n][0] << " " << tetNodes[n][1] << " " << tetNodes[n][2];
    return s.str();
}

// Each facet writes its own copy of its corners, so the four nodes appear as 4 * 3 = 12 vertex
// lines. The zero normals do not matter to expectTetrahedron(), which checks corners and volume.
std::string tetSTL()
{
    std::string s = "solid tet\n";
    for (const auto &f : tetFaces) {
        s += "  facet normal 0 0 0\n    outer loop\n";
        for (int k = 0; k < 3; ++k) s += "      vertex " + nodeLine(f[k]) + "\n";
        s += "    endloop\n  endfacet\n";
    }
    return s + "endsolid tet\n";
}

// every face has its own three directed edges: corner k is the first end of edge k
std::string tetGTS()
{
    std::string s = "4 12 4 GtsSurface GtsFace GtsEdge GtsVertex\n";
    for (int n = 0; n < 4; ++n) s += nodeLine(n) + "\n";
    // Face {0, 2, 1} becomes the edges 1 3, 3 2 and 2 1, counted from one. Each edge of the
    // tetrahedron is thus listed twice, once in each direction, which makes 12 edges and not 6.
    for (const auto &f : tetFaces)
        for (int k = 0; k < 3; ++k) s += std::to_string(f[k] + 1) + " " + std::to_string(f[(k + 1) % 3] + 1) + "\n";
    for (int t = 0; t < 4; ++t)
        s += std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + " " + std::to_string(3 * t + 3) + "\n";
    return s;
}

std::string tetPLY()
{
    // The vertices carry three further properties, so a reader has to take x, y and z and pass
    // over the rest; otherwise it would read normals as the next node.
    std::string s = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                    "property float nx\nproperty float ny\nproperty float nz\nelement face 4\n"
                    "property list uchar int vertex_indices\nend_header\n";
    for (int n = 0; n < 4; ++n) s += nodeLine(n) + " 0 0 1\n";
    for (const auto &f : tetFaces)
        s += "3 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
    return s;
}

std::string tetRAW()
{
    std::string s = "4 4\n";
    for (int n = 0; n < 4; ++n) s += nodeLine(n) + "\n";
    for (const auto &f : tetFaces)
        s += std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
    return s;
}

// The last two fields are the counts expected after reading. STL gives 12 nodes because its
// corners are not merged, and only the GTS text has edge records, so the others expect 0 edges.
struct Format {
    const char *extension;
    std::string (*fixture)();
    Reader reader;
    std::size_t nodes, edges;
};

const Format formats[] = {
    { "stl", tetSTL, &GbTriangularMesh3DCreator::readMeshFromSTLFile, 12, 0 },
    { "gts", tetGTS, &GbTriangularMesh3DCreator::readMeshFromGTSFile, 4, 12 },
    { "ply", tetPLY, &GbTriangularMesh3DCreator::readMeshFromPLYFile, 4, 0 },
    { "raw", tetRAW, &GbTriangularMesh3DCreator::readMeshFromRAWFile, 4, 0 },
};

void expectTetrahedron(GbTriangularMesh3D &mesh, const Format &f)
{
    EXPECT_EQ(mesh.getNodes()->size(), f.nodes);
    EXPECT_EQ(mesh.getEdges()->size(), f.edges);
    ASSERT_EQ(mesh.getTriangles()->size(), 4u);
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) {
            GbPoint3D *p    = (*mesh.getTriangles())[static_cast<std::size_t>(t)]->getPoint(k);
            const double *e = tetNodes[tetFaces[t][k]];
            EXPECT_EQ(p->getX1Coordinate(), e[0]);
            EXPECT_EQ(p->getX2Coordinate(), e[1]);
            EXPECT_EQ(p->getX3Coordinate(), e[2]);
        }
    // The tetrahedron has the volume 1/6. Taking the absolute value leaves the sign, and with it
    // the orientation, out of this check.
    EXPECT_NEAR(std::fabs(mesh.getVolume()), 1.0 / 6.0, 1e-14);
}

/// Whether f throws a UbException whose message holds the text.
template <typename F>
::testing::AssertionResult refusedWith(F f, const std::string &text)
{
    try {
        // The unique_ptr frees the mesh if a reader accepts what it should refuse. An exception of
        // another type is not caught here and fails the test.
        std::unique_ptr<GbTriangularMesh3D> mesh(f());
    } catch (const UbException &e) {
        if (std::string(e.what()).find(text) != std::string::npos) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message lacks \"" << text << "\":\n" << e.what();
    }
    return ::testing::AssertionFailure() << "nothing thrown";
}

// The input lives only for this call, so the reader must have taken in everything it needs by the
// time it returns. The caller owns the mesh.
GbTriangularMesh3D *readText(Reader reader, const std::string &text, const std::string &name = "m")
{
    UbStringInputASCII in(text);
    return reader(&in, name);
}

class MeshFiles : public FileTestDirectory
{
protected:
    // Missing parent directories are made, which names such as meshes/part.stl rely on. Binary
    // mode keeps the line breaks as given on each platform, and the unnamed stream is closed
    // before the path is returned.
    std::string file(const std::string &name, const std::string &text) const
    {
        const std::string path = (dir / name).string();
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};
} // namespace

TEST_F(MeshFiles, tetrahedronInEveryFormat)
{
    for (const Format &f : formats) {
        SCOPED_TRACE(f.extension);
        const std::string path = file(std::string("tet.") + f.extension, f.fixture());
        std::unique_ptr<GbTriangularMesh3D> mesh(GbTriangularMesh3DCreator::readMeshFromFile(path));
        EXPECT_EQ(mesh->getName(), std::string("tet.") + f.extension);
        expectTetrahedron(*mesh, f);

        std::unique_ptr<GbTriangularMesh3D> fromText(readText(f.reader, f.fixture()));
        expectTetrahedron(*fromText, f);
    }
}

TEST_F(MeshFiles, formatByExtension)
{
    // The extension is matched without regard to case, and a name that is passed in replaces the
    // file name.
    std::unique_ptr<GbTriangularMesh3D> upper(
        GbTriangularMesh3DCreator::readMeshFromFile(file("bunny.PLY", tetPLY()), "b"));
    EXPECT_EQ(upper->getName(), "b");
    EXPECT_EQ(upper->getTriangles()->size(), 4u);
    std::unique_ptr<GbTriangularMesh3D> named(
        GbTriangularMesh3DCreator::readMeshFromFile(file("meshes/part.stl", tetSTL())));
    EXPECT_EQ(named->getName(), "part.stl");

    EXPECT_TRUE(
        refusedWith([&] { return GbTriangularMesh3DCreator::readMeshFromFile(file("model.stl.bak", tetSTL())); },
                    "unrecognized fileformat bak"));
    // The dot belongs to the directory name and must not be taken for the start of an extension,
    // so the message ends with an empty one.
    const std::string noExtension = file("dir.v2/model", tetSTL());
    EXPECT_TRUE(throwsWith([&] { delete GbTriangularMesh3DCreator::readMeshFromFile(noExtension); },
                           ubMessage("unrecognized fileformat ")));
    const std::string missing = (dir / "missing.stl").string();
    EXPECT_TRUE(throwsWith([&] { delete GbTriangularMesh3DCreator::readMeshFromFile(missing); },
                           ubMessage("cannot open file " + missing)));
    EXPECT_TRUE(throwsWith([&] { delete GbTriangularMesh3DCreator::readMeshFromRAWFile(missing, "m"); },
                           ubMessage("cannot open file " + missing)));
}

TEST(GbTriMeshReaders, recordsAsFormatsDefine)
{
    // PLY: a face of four corners gives its first three
    const std::string ply =
        "ply\nformat ascii 1.0\ncomment two faces\nelement vertex 4\nproperty float x\n"
        "property float y\nproperty float z\nelement face 2\nproperty list uchar int vertex_indices\n"
        "end_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n4 0 2 3 1\n";
    std::unique_ptr<GbTriangularMesh3D> p(readText(&GbTriangularMesh3DCreator::readMeshFromPLYFile, ply));
    ASSERT_EQ(p->getTriangles()->size(), 2u);
    // The second face lists 0 2 3 1 and keeps 0, 2 and 3. Comparing pointers shows that triangles
    // refer to the mesh's own nodes and not to copies.
    EXPECT_EQ((*p->getTriangles())[1]->getPoint(1), (*p->getNodes())[2]);
    EXPECT_EQ((*p->getTriangles())[1]->getPoint(2), (*p->getNodes())[3]);

    // GTS: an edge written backwards gives its other end as the corner
    const std::string gts = "3 3 1\n0 0 0\n1 0 0\n0 1 0\n2 1\n2 3\n3 1\n1 2 3\n";
    std::unique_ptr<GbTriangularMesh3D> g(readText(&GbTriangularMesh3DCreator::readMeshFromGTSFile, gts));
    // The edges are 2-1, 2-3 and 3-1, and each gives its first end: 2, 2 and 3, which are the
    // nodes 1, 1 and 2 counted from zero.
    EXPECT_EQ((*g->getTriangles())[0]->getPoint(0), (*g->getNodes())[1]);
    EXPECT_EQ((*g->getTriangles())[0]->getPoint(1), (*g->getNodes())[1]);
    EXPECT_EQ((*g->getTriangles())[0]->getPoint(2), (*g->getNodes())[2]);

    // STL: two facets give six nodes
    const std::string stl =
        "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
        "endfacet\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\n"
        "endfacet\nendsolid s\n";
    std::unique_ptr<GbTriangularMesh3D> s(readText(&GbTriangularMesh3DCreator::readMeshFromSTLFile, stl));
    EXPECT_EQ(s->getNodes()->size(), 6u);
    EXPECT_EQ(s->getTriangles()->size(), 2u);

    // counts of 0 or less read no records
    std::unique_ptr<GbTriangularMesh3D> r(readText(&GbTriangularMesh3DCreator::readMeshFromRAWFile, "0 -3\n"));
    EXPECT_TRUE(r->getNodes()->empty());
    EXPECT_TRUE(r->getTriangles()->empty());
}

TEST(GbTriMeshReaders, badInputIsRefused)
{
    struct Case {
        const char *what;
        Reader reader;
        std::string text;
        const char *message;
    };
    const Reader stl            = &GbTriangularMesh3DCreator::readMeshFromSTLFile,
                 gts            = &GbTriangularMesh3DCreator::readMeshFromGTSFile,
                 ply            = &GbTriangularMesh3DCreator::readMeshFromPLYFile,
                 raw            = &GbTriangularMesh3DCreator::readMeshFromRAWFile;
    // The 11 characters are end_header and its line break, so plyHeader stops exactly where the
    // node records begin. Cutting the same 11 off again gives the header without an end.
    const std::string plyHeader = tetPLY().substr(0, tetPLY().find("end_header\n") + 11);
    const std::string plyBody   = tetPLY().substr(plyHeader.size());
    std::string binaryPly       = tetPLY();
    binaryPly.replace(binaryPly.find("ascii"), 5, "binary_little_endian");

    // Records in the messages count from 1: cutting 8 characters off the GTS text leaves one digit
    // of its last line, 10 11 12, hence triangle 4. Node numbers are quoted as written, so with
    // three nodes the range is 1..3 for GTS but 0..2 for RAW. The huge counts come with a single
    // node, so the refusal must name node 2, the first one missing, and not fail while reserving
    // room. Three PLY cases swap the last face line, 3 1 2 3, for a bad one.
    const std::vector<Case> cases = {
        { "STL without facets", stl, "solid s\nendsolid s\n", "no vertex format" },
        { "STL facet without vertex", stl, "solid s\nfacet normal 0 0 1\nouter loop\nvortex 0 0 0\n",
          "no vertex format" },
        { "STL cut in a facet", stl, tetSTL().substr(0, 300), "STL file" },
        { "STL ends before endsolid", stl, tetSTL().substr(0, tetSTL().find("endsolid")), "no vertex format" },
        { "STL letters for numbers", stl, "solid s\nfacet n\nouter loop\nvertex 0 x 0\n", "node 1" },
        { "GTS truncated", gts, tetGTS().substr(0, tetGTS().size() - 8), "triangle 4" },
        { "GTS node number 0", gts, "3 3 1\n0 0 0\n1 0 0\n0 1 0\n0 2\n2 3\n3 1\n1 2 3\n",
          "node number 0 outside 1..3" },
        { "GTS node number beyond", gts, "3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 4\n2 3\n3 1\n1 2 3\n",
          "node number 4 outside 1..3" },
        { "GTS edge number beyond", gts, "3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2\n2 3\n3 1\n1 2 4\n",
          "edge number 4 outside 1..3" },
        { "GTS huge counts", gts, "2000000000 2000000000 2000000000\n0 0 0\n", "node 2" },
        { "GTS no counts", gts, "x y z\n", "counts 1" },
        { "PLY not ply", ply, "plx\n" + tetPLY().substr(4), "first line is not 'ply'" },
        { "PLY binary", ply, binaryPly, "binary PLY files are not supported" },
        { "PLY header without end", ply, plyHeader.substr(0, plyHeader.size() - 11), "header ends before end_header" },
        { "PLY unknown element", ply, "ply\nformat ascii 1.0\nelement edge 3\nend_header\n",
          "unsupported element edge" },
        { "PLY no face element", ply,
          "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
          "property float z\nend_header\n",
          "no face element" },
        { "PLY face before vertex", ply,
          "ply\nformat ascii 1.0\nelement face 0\nproperty list uchar int v\n"
          "element vertex 0\nend_header\n",
          "unsupported element face" },
        { "PLY huge vertex count", ply,
          "ply\nformat ascii 1.0\nelement vertex 2147483647\nproperty float x\n"
          "property float y\nproperty float z\nelement face 1\n"
          "property list uchar int v\nend_header\n0 0 0\n",
          "node 2" },
        { "PLY count not a number", ply, "ply\nformat ascii 1.0\nelement vertex many\nend_header\n",
          "bad element line" },
        { "PLY node number beyond", ply, plyHeader + plyBody.substr(0, plyBody.rfind("3 1 2 3")) + "3 1 2 4\n",
          "node number 4 outside 0..3" },
        { "PLY negative node number", ply, plyHeader + plyBody.substr(0, plyBody.rfind("3 1 2 3")) + "3 1 -1 3\n",
          "node number -1 outside 0..3" },
        { "PLY face of two corners", ply, plyHeader + plyBody.substr(0, plyBody.rfind("3 1 2 3")) + "2 1 2\n",
          "face 4 has fewer than three corners" },
        { "PLY truncated", ply, tetPLY().substr(0, tetPLY().size() - 6), "face 4" },
        { "RAW truncated", raw, tetRAW().substr(0, tetRAW().size() - 4), "triangle 4" },
        { "RAW huge counts", raw, "2147483647 2147483647\n0 0 0\n", "node 2" },
        { "RAW node number beyond", raw, "3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 3\n", "node number 3 outside 0..2" },
        { "RAW negative node number", raw, "3 1\n0 0 0\n1 0 0\n0 1 0\n0 -1 2\n", "node number -1 outside 0..2" },
        { "RAW fraction for a node number", raw, "3 1\n0 0 0\n1 0 0\n0 1 0\n0 1.5 2\n", "triangle 1" },
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(refusedWith([&] { return readText(c.reader, c.text); }, c.message)) << c.what;
    }
    // the mesh's own checks, after the records were read
    EXPECT_TRUE(refusedWith([&] { return readText(raw, tetRAW(), ""); }, "no name specified"));
}

TEST(GbTriMeshReaders, mutatedInputsMeshOrThrow)
{
    UbLog::reportingLevel() = logWARNING;
    // A fixed seed gives the same random sequence on each run, so a failure can be repeated.
    std::mt19937 rng(20261231);
    int meshes = 0, refused = 0;
    for (const Format &f : formats) {
        const std::string fixture = f.fixture();
        for (int i = 0; i < 1000; ++i) {
            const std::string text = fuzz::mutate(fixture, rng);
            try {
                std::unique_ptr<GbTriangularMesh3D> mesh(readText(f.reader, text));
                // A node takes at least one character of text, so more nodes than characters would
                // mean that a count was believed without records behind it.
                ASSERT_LE(mesh->getNodes()->size(), text.size());
                ++meshes;
            } catch (const UbException &) {
                // A UbException is the only accepted way to refuse. An exception of another type
                // leaves the loop and fails the test.
                ++refused;
            }
        }
    }
    UbLog::reportingLevel() = logINFO;
    // Both outcomes have to occur often enough among the 4000 inputs; if the mutations were nearly
    // all harmless or nearly all fatal, the loop would show little.
    EXPECT_GT(meshes, 100);
    EXPECT_GT(refused, 100);
}
