/*
 * Exercises GbTriFaceMesh3D: construction and its refusals, vertex merging, volume and inertia,
 * transformations, surface export, and the reading and writing of its file formats. Many tests
 * start from the small mesh of twoTriangles(), whose four vertices and two triangles are the
 * baseline for the expected numbers. File tests put their input through writeFile() into one
 * shared directory, let the mesh read it, and then look at the mesh or at output fetched with
 * readFile(). Refusal tests compare the thrown message with ubMessage(), and several also check
 * that the mesh is left as it was.
 */
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../GeometryTestHelpers.h"
#include "MeshTestShapes.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"
#include "support/ThrownMessage.h"

using namespace meshtest;

namespace
{
// Relative to the working directory. BrokenSerialisedRefused spells this name out in its expected
// messages, so a change here needs one there too.
const std::string dir = "mesh_files";

std::string writeFile(const std::string &name, const std::string &text)
{
    UbSystem::makeDirectory(dir);
    const std::string path = dir + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens it.
    std::ofstream(path) << text;
    return path;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Builds one STL facet from three coordinate strings. The keywords can be replaced one by one,
// which lets MalformedRefusedMeshKept damage a single vertex line and leave the rest of the facet
// well formed.
std::string facet(const char *v1, const char *v2, const char *v3, const char *kw1 = "vertex",
                  const char *kw2 = "vertex", const char *kw3 = "vertex")
{
    return std::string("  facet normal 0 0 1\n    outer loop\n") + "      " + kw1 + " " + v1 + "\n      " + kw2 + " " +
           v2 + "\n      " + kw3 + " " + v3 + "\n    endloop\n  endfacet\n";
}

/// Two vertices, one triangle with four distinct corner vertices.
GbTriFaceMesh3D *twoTriangles()
{
    // Both triangles use the edge 0-2, and corner 3 is lifted to 0.5, which tilts the second one.
    // The mesh takes over the two vectors, and the caller owns the returned mesh.
    return new GbTriFaceMesh3D("two", new std::vector<Vertex>{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0.5f } },
                               new std::vector<TriFace>{ { 0, 1, 2 }, { 0, 2, 3 } }, GbTriFaceMesh3D::KDTREE_SAH,
                               false);
}
} // namespace

TEST(GbTriFaceMesh3D, DefaultMeshIsEmptyAndNamed)
{
    GbTriFaceMesh3D mesh;
    EXPECT_EQ("QEB_GbTriFaceMesh3D", mesh.getName());
    EXPECT_EQ("GbTriFaceMesh3D", mesh.getTypeID());
    EXPECT_EQ(0u, mesh.getNodes()->size());
    for (double v : { mesh.getX1Minimum(), mesh.getX2Maximum(), mesh.getX3Centroid() }) EXPECT_EQ(0.0, v);
    EXPECT_EQ(0.0, mesh.getVolume());
    std::unique_ptr<GbObject3D> created(GbObject3DFactory::getInstance()->createEmptyGbObject3D("GbTriFaceMesh3D"));
    EXPECT_NE(nullptr, dynamic_cast<GbTriFaceMesh3D *>(created.get()));
}

TEST(GbTriFaceMesh3D, ConstructorRefusals)
{
    // a refused mesh takes nothing over: the lists stay with the caller
    std::vector<Vertex> nodes;
    // These vectors live on the stack, so a constructor that took them over and deleted them on
    // refusal would corrupt the test itself.
    std::vector<TriFace> faces;
    EXPECT_TRUE(throwsWith([&] { GbTriFaceMesh3D m("", &nodes, &faces); }, ubMessage("no name specified")));
    EXPECT_TRUE(throwsWith([&] { GbTriFaceMesh3D m("a", nullptr, &faces); }, ubMessage("no nodes specified")));
    EXPECT_TRUE(throwsWith([&] { GbTriFaceMesh3D m("a", &nodes, nullptr); }, ubMessage("no triangles specified")));
    TriFace t(0, 1, 2);
    std::vector<Vertex> v(3);
    EXPECT_TRUE(throwsWith([&] { t.getNode(3, v); }, ubMessage("invalid i - not in range [0;2]")));
    EXPECT_TRUE(throwsWith([&] { t.setNode(-1, 0); }, ubMessage("invalid i - not in range [0;2]")));
}

TEST(GbTriFaceMesh3D, ToStringCountsTriangles)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(twoTriangles());
    EXPECT_EQ("GbTriFaceMesh3D[2-Triangles, 4-Nodes, \n]", mesh->toString());
}

TEST(GbTriFaceMesh3D, VertexMergingTolerance)
{
    // Six vertices go in, and the exact copy of corner 2 merges in each case, leaving five. An
    // offset of 0.5e-5 on all three axes still merges the copy of corner 0, giving four, while
    // 2e-5 along a single axis keeps it apart.
    struct Case {
        float dx, dy, dz;
        std::size_t vertices;
    } cases[] = { { 0.5e-5f, 0.5e-5f, 0.5e-5f, 4u }, { 2e-5f, 0.0f, 0.0f, 5u }, { 0.0f, 0.0f, 2e-5f, 5u } };
    for (const Case &c : cases) {
        // two triangles sharing the edge 0-2; the second's copy of corner 0 is displaced
        auto *v = new std::vector<Vertex>{ { 0, 0, 0 },          { 1, 0, 0 }, { 1, 1, 0 },
                                           { c.dx, c.dy, c.dz }, { 1, 1, 0 }, { 0, 1, 0 } };
        auto *t = new std::vector<TriFace>{ { 0, 1, 2 }, { 3, 4, 5 } };
        GbTriFaceMesh3D mesh("m", v, t);
        EXPECT_EQ(c.vertices, mesh.getNodes()->size()) << c.dx << " " << c.dz;
        EXPECT_EQ(2u, mesh.getTriangles()->size());
    }
}

TEST(GbTriFaceMesh3D, MergeRemovesDegenerates)
{
    // triangle 1 collapses onto two vertices after merging, triangle 2 is a line of three vertices
    auto *v = new std::vector<Vertex>{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 0.000001f, 0, 0 },
                                       { 1, 1, 1 }, { 2, 0, 0 }, { 3, 0, 0 }, { 4, 0, 0 } };
    // Vertices 3 and 4 both fall onto vertex 0, so triangle 1 has only two different corners left.
    // Triangle 2 keeps three different corners, at x 2, 3 and 4, and has to go because it has no
    // area.
    auto *t = new std::vector<TriFace>{ { 0, 1, 2 }, { 3, 4, 5 }, { 6, 7, 8 } };
    GbTriFaceMesh3D mesh("m", v, t);
    ASSERT_EQ(1u, mesh.getTriangles()->size());
    const TriFace &kept = (*mesh.getTriangles())[0];
    EXPECT_FLOAT_EQ(1.0f, kept.nz); // normals are recomputed
}

TEST(GbTriFaceMesh3D, UnitCubeVolumeCentreInertia)
{
    std::unique_ptr<GbTriFaceMesh3D> cube(makeMesh(unitCube(), 1));
    ASSERT_EQ(12u, cube->getTriangles()->size());
    ASSERT_EQ(8u, cube->getNodes()->size());
    EXPECT_NEAR(1.0, cube->getVolume(), 1e-12);
    const UbTupleDouble3 c = cube->calculateCenterOfGravity();
    EXPECT_NEAR(0.5, val<1>(c), 1e-12);
    EXPECT_NEAR(0.5, val<2>(c), 1e-12);
    EXPECT_NEAR(0.5, val<3>(c), 1e-12);
    // The argument is the density. With mass 1 and side 1 the diagonal entries are (1 + 1) / 12 =
    // 1/6, and the last three entries vanish by symmetry.
    const UbTupleDouble6 I = cube->calculateMomentOfInertia(1.0);
    EXPECT_NEAR(1.0 / 6.0, val<1>(I), 1e-12);
    EXPECT_NEAR(1.0 / 6.0, val<2>(I), 1e-12);
    EXPECT_NEAR(1.0 / 6.0, val<3>(I), 1e-12);
    EXPECT_NEAR(0.0, val<4>(I), 1e-12);
    EXPECT_NEAR(0.0, val<5>(I), 1e-12);
    EXPECT_NEAR(0.0, val<6>(I), 1e-12);

    // a fine cube away from the origin: same values, density scales them
    std::unique_ptr<GbTriFaceMesh3D> moved(makeMesh(unitCube(2.0, { { 3.0, -1.0, 2.0 } }), 3));
    EXPECT_NEAR(8.0, moved->getVolume(), 1e-9);
    // The mass is 0.5 * 8 = 4, so the first entry is 4 * 8 / 12, about 2.667. This holds only
    // about the centre of gravity; about the origin, the offset of the cube would add to it.
    const UbTupleDouble6 J = moved->calculateMomentOfInertia(0.5);
    EXPECT_NEAR(0.5 * 8.0 * (4.0 + 4.0) / 12.0, val<1>(J), 1e-8); // m (a^2 + a^2) / 12
    EXPECT_NEAR(0.0, val<4>(J), 1e-8);

    // Swapping two corners reverses the orientation of each triangle. The volume carries a sign
    // and becomes -1; as it was already asked for before the swap, this also shows that it is
    // worked out anew.
    for (TriFace &t : *cube->getTriangles()) std::swap(t.node2, t.node3);
    EXPECT_NEAR(-1.0, cube->getVolume(), 1e-12);
}

TEST(GbTriFaceMesh3D, TransformationsMoveVertices)
{
    std::unique_ptr<GbTriFaceMesh3D> cube(makeMesh(unitCube(), 1));
    // Neighbouring floats near 1 are about 1e-7 apart, so 1 + 1e-9 rounds back to 1 and the
    // maximum must stay exactly 1.
    cube->translate(1e-9, 0.0, 0.0); // below single precision at magnitude 1
    EXPECT_EQ(1.0, cube->getX1Maximum());
    cube->setCenterCoordinates(10.0, 0.0, 0.0);
    EXPECT_NEAR(9.5, cube->getX1Minimum(), 1e-6);
    EXPECT_DOUBLE_EQ(-0.5, cube->getX2Minimum());
    // Scaling keeps the centre: around 10 the half width grows from 0.5 to 1, which gives 9 to 11
    // and doubles the volume.
    cube->scale(2.0, 1.0, 1.0);
    EXPECT_NEAR(9.0, cube->getX1Minimum(), 1e-6);
    EXPECT_NEAR(11.0, cube->getX1Maximum(), 1e-6);
    EXPECT_NEAR(2.0, cube->getVolume(), 1e-5);
    // A quarter turn swaps the extents 2 and 1 of x1 and x2. The centroid stays at 10, so the turn
    // is about the mesh's centre and not the origin.
    cube->rotate(90.0, 0.0, 0.0); // about x3
    EXPECT_NEAR(1.0, cube->getX1Maximum() - cube->getX1Minimum(), 1e-5);
    EXPECT_NEAR(2.0, cube->getX2Maximum() - cube->getX2Minimum(), 1e-5);
    EXPECT_NEAR(10.0, cube->getX1Centroid(), 1e-5);
    EXPECT_NEAR(2.0, cube->getVolume(), 1e-4);
}

TEST(GbTriFaceMesh3D, SurfaceAndVertexTriangles)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(twoTriangles());
    std::vector<GbTriangle3D *> tris = mesh->getSurfaceTriangleSet();
    ASSERT_EQ(2u, tris.size());
    EXPECT_DOUBLE_EQ(1.0, tris[0]->getPoint2()->getX1Coordinate());
    for (GbTriangle3D *t : tris) {
        t->finalize();
        delete t;
    }
    // One point is already in the list, so the export must append behind it: 1 + 2 * 3 = 7 points,
    // with no corners shared, and the second cell starts at index 1 + 3 = 4.
    std::vector<UbTupleFloat3> pts(1);
    std::vector<UbTupleInt3> cells;
    mesh->addSurfaceTriangleSet(pts, cells);
    EXPECT_EQ(7u, pts.size());
    ASSERT_EQ(2u, cells.size());
    EXPECT_EQ(4, val<1>(cells[1]));

    // Vertex 0 lies on the shared edge and belongs to both triangles, vertex 3 only to the second.
    // A vertex from outside the mesh gives an empty result, not an exception.
    EXPECT_EQ(2u, mesh->getTrianglesForVertex(&(*mesh->getNodes())[0]).size());
    EXPECT_EQ(1u, mesh->getTrianglesForVertex(&(*mesh->getNodes())[3]).size());
    Vertex outside;
    EXPECT_TRUE(mesh->getTrianglesForVertex(&outside).empty());
    EXPECT_TRUE(throwsWith(
        [&] {
            GbPoint3D a, b;
            mesh->createClippedLine3D(a, b);
        },
        ubMessage("not implemented")));
}

TEST(GbTriFaceMeshStl, OneFacetGivesThreeVertices)
{
    const std::string f = writeFile("one.stl", "solid one\n" + facet("0 0 0", "1 0 0", "0 1 0") + "endsolid one\n");
    GbTriFaceMesh3D mesh;
    mesh.readMeshFromSTLFile(f, false);
    ASSERT_EQ(3u, mesh.getNodes()->size());
    ASSERT_EQ(1u, mesh.getTriangles()->size());
    const TriFace &t = (*mesh.getTriangles())[0];
    EXPECT_EQ(0, t.node1);
    EXPECT_EQ(1, t.node2);
    EXPECT_EQ(2, t.node3);
    EXPECT_FLOAT_EQ(1.0f, t.nz);
    EXPECT_DOUBLE_EQ(1.0, mesh.getX1Maximum());
}

TEST(GbTriFaceMeshStl, TwoFacetsMergeToFourVertices)
{
    const std::string f = writeFile("two.stl", "solid two\n" + facet("0 0 0", "1 0 0", "1 1 0") +
                                                   facet("0 0 0", "1 1 0", "0 1 0") + "endsolid two\n");
    GbTriFaceMesh3D merged;
    merged.readMeshFromSTLFile(f, true);
    EXPECT_EQ(4u, merged.getNodes()->size());
    EXPECT_EQ(2u, merged.getTriangles()->size());
    GbTriFaceMesh3D raw;
    raw.readMeshFromSTLFile(f, false);
    EXPECT_EQ(6u, raw.getNodes()->size());
}

TEST(GbTriFaceMeshStl, ReadNumbersAfterOldVertices)
{
    const std::string f = writeFile("one_more.stl", "solid x\n" + facet("5 0 0", "6 0 0", "5 1 0") + "endsolid x\n");
    std::unique_ptr<GbTriFaceMesh3D> mesh(twoTriangles());
    // Reading appends to a filled mesh. The file's corners become vertices 4 to 6 behind the four
    // old ones, so the new triangle's indices must be shifted by 4, or it would point at old
    // vertices.
    mesh->readMeshFromSTLFile(f, false);
    ASSERT_EQ(7u, mesh->getNodes()->size());
    ASSERT_EQ(3u, mesh->getTriangles()->size());
    const TriFace &t = (*mesh->getTriangles())[2];
    EXPECT_EQ(4, t.node1);
    EXPECT_EQ(6, t.node3);
    EXPECT_FLOAT_EQ(5.0f, mesh->getNodes()->at(t.node1).x);
}

TEST(GbTriFaceMeshStl, MalformedRefusedMeshKept)
{
    const std::string good = facet("0 0 0", "1 0 0", "0 1 0");
    // In bad_facet.stl, no_end.stl and truncated.stl a complete facet comes before the damage, so
    // a reader that stored facets in the mesh as it went along would leave it changed.
    struct Case {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        { "bad_vertex1.stl", "solid s\n" + facet("0 0 0", "1 0 0", "0 1 0", "vertx") + "endsolid\n",
          "no vertex format" },
        { "bad_vertex3.stl", "solid s\n" + facet("0 0 0", "1 0 0", "0 1 0", "vertex", "vertex", "v") + "endsolid\n",
          "no vertex format" },
        { "bad_number.stl", "solid s\n" + facet("0 0 0", "1 x 0", "0 1 0") + "endsolid\n", "no vertex format" },
        { "bad_facet.stl", "solid s\n" + good + "facte normal 0 0 1\n" + good + "endsolid\n", "no facet format" },
        { "no_end.stl", "solid s\n" + good, "unexpected end of file" },
        { "truncated.stl", "solid s\n" + good + "  facet normal 0 0 1\n    outer loop\n      vertex 0 0",
          "unexpected end of file" },
        { "empty.stl", "", "unexpected end of file" },
    };
    for (const Case &c : cases) {
        const std::string f = writeFile(c.name, c.text);
        // Each case gets a fresh filled mesh, so the counts 4 and 2 afterwards show that a failed
        // read neither adds to it nor clears it.
        std::unique_ptr<GbTriFaceMesh3D> mesh(twoTriangles());
        EXPECT_TRUE(throwsWith([&] { mesh->readMeshFromSTLFile(f, true); }, ubMessage(c.message))) << c.name;
        EXPECT_EQ(4u, mesh->getNodes()->size()) << c.name;
        EXPECT_EQ(2u, mesh->getTriangles()->size()) << c.name;
    }
    GbTriFaceMesh3D mesh;
    EXPECT_TRUE(throwsWith([&] { mesh.readMeshFromSTLFile(dir + "/missing.stl", true); },
                           ubMessage("couldn't open " + dir + "/missing.stl")));
}

TEST(GbTriFaceMeshPly, GoldenFile)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(twoTriangles());
    UbSystem::makeDirectory(dir);
    mesh->writeMeshPly(dir + "/two.ply");
    // The whole text is compared, so header, number format and line breaks are all fixed. Each
    // face line begins with its corner count, 3, followed by zero-based vertex indices.
    EXPECT_EQ("ply\n"
              "format ascii 1.0\n"
              "element vertex 4\n"
              "property float x\n"
              "property float y\n"
              "property float z\n"
              "element face 2\n"
              "property list uchar int vertex_indices\n"
              "end_header\n"
              "0 0 0\n"
              "1 0 0\n"
              "1 1 0\n"
              "0 1 0.5\n"
              "3 0 1 2\n"
              "3 0 2 3\n",
              readFile(dir + "/two.ply"));
    EXPECT_TRUE(throwsWith([&] { mesh->writeMeshPly(dir + "/no_such_dir/x.ply"); },
                           ubMessage("couldn't open " + dir + "/no_such_dir/x.ply")));
}

TEST(GbTriFaceMeshFiles, WriteMeshNamesItsFiles)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(twoTriangles());
    WbWriter *writer                      = WbWriterVtkXmlASCII::getInstance();
    // The writer adds its own ending to the given base name. The third argument asks for normals,
    // and without them the second name stays empty.
    UbDuo<std::string, std::string> names = mesh->writeMesh(dir + "/vis", writer, false);
    EXPECT_EQ(dir + "/vis.ascii.vtu", names.value1);
    EXPECT_EQ("", names.value2);
    std::vector<std::string> dataNames;
    std::vector<std::vector<double>> data;
    names = mesh->writeMesh(dir + "/vis2", writer, true, &dataNames, &data); // empty names: plain triangles
    EXPECT_EQ(dir + "/vis2_normals.ascii.vtu", names.value2);
    EXPECT_NE(std::string::npos, readFile(names.value1).find("NumberOfCells=\"2\""));
    EXPECT_NE(std::string::npos, readFile(names.value2).find("NumberOfPoints=\"4\""));
}

TEST(GbTriFaceMeshFiles, FactoryRoundTrip)
{
    registerGbObject3DCreators();
    std::unique_ptr<GbTriFaceMesh3D> mesh(twoTriangles());
    mesh->setKdTreeSplitAlgorithm(GbTriFaceMesh3D::KDTREE_SPATIAL_MEDIAN);
    UbSystem::makeDirectory(dir);
    {
        // The inner scope destroys the output before the same file is opened for reading, so that
        // no text is still held in a buffer.
        UbFileOutputASCII out(dir + "/mesh.txt");
        mesh->write(&out);
    }
    UbFileInputASCII in(dir + "/mesh.txt");
    std::unique_ptr<GbObject3D> obj(GbObject3DFactory::getInstance()->createGbObject3D(&in));
    auto *read = dynamic_cast<GbTriFaceMesh3D *>(obj.get());
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(GbTriFaceMesh3D::KDTREE_SPATIAL_MEDIAN, read->getKdTreeSplitAlgorithm());
    ASSERT_EQ(4u, read->getNodes()->size());
    ASSERT_EQ(2u, read->getTriangles()->size());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*mesh->getNodes())[i].x, (*read->getNodes())[i].x);
        EXPECT_EQ((*mesh->getNodes())[i].z, (*read->getNodes())[i].z);
    }
    EXPECT_EQ(3, (*read->getTriangles())[1].node3);
    EXPECT_FLOAT_EQ((*mesh->getTriangles())[1].nx, (*read->getTriangles())[1].nx);
}

TEST(GbTriFaceMeshFiles, BrokenSerialisedRefused)
{
    // The text starts with the split algorithm, a flag that is true for a reference to a mesh
    // file, and the vertex count; vertices, triangle count and corner indices follow. In index.txt
    // corner 3 is refused because three vertices allow only 0 to 2. An unknown algorithm is
    // reported although the vertices are missing as well, so it is checked before them.
    struct Case {
        const char *name;
        const char *text;
        const char *message;
    } cases[] = {
        // a count far beyond the data must not be allocated up front
        { "huge.txt", "0 false 18446744073709551615 \n0 0 0 \n", "truncated vertex data in mesh_files/huge.txt" },
        { "short.txt", "0 false 3 \n0 0 0 \n1 0 0 \n", "truncated vertex data in mesh_files/short.txt" },
        { "tris.txt", "0 false 3 \n0 0 0 \n1 0 0 \n0 1 0 \n2 \n0 1 2 \n",
          "truncated triangle data in mesh_files/tris.txt" },
        { "index.txt", "0 false 3 \n0 0 0 \n1 0 0 \n0 1 0 \n1 \n0 1 3 \n",
          "triangle index out of range in mesh_files/index.txt" },
        { "nocount.txt", "0 false x \n", "could not read number of vertices from mesh_files/nocount.txt" },
        { "algorithm.txt", "7 false 3 \n", "unknown kd-tree split algorithm 7 in mesh_files/algorithm.txt" },
        { "negative.txt", "-1 false 3 \n", "unknown kd-tree split algorithm -1 in mesh_files/negative.txt" },
    };
    for (const Case &c : cases) {
        const std::string f = writeFile(c.name, c.text);
        UbFileInputASCII in(f);
        GbTriFaceMesh3D mesh;
        EXPECT_TRUE(throwsWith([&] { mesh.read(&in); }, ubMessage(c.message))) << c.name;
        // Vertices read before the failure must not remain, as in short.txt, where two of the
        // three were present.
        EXPECT_EQ(0u, mesh.getNodes()->size());
    }
}

TEST(GbTriFaceMeshFiles, FileReferenceReadsAndMoves)
{
    const std::string stl = writeFile("ref.stl", "solid r\n" + facet("0 0 0", "1 0 0", "0 1 0") + "endsolid\n");
    // The fields are algorithm 1, the flag for a reference, the path and then an offset. The STL
    // corners start at x 0, so the move by 2.5 puts the minimum at 2.5.
    const std::string f   = writeFile("ref.txt", "1 true " + stl + " \n2.5 0 0 \n");
    UbFileInputASCII in(f);
    GbTriFaceMesh3D mesh;
    mesh.read(&in);
    EXPECT_EQ(GbTriFaceMesh3D::KDTREE_SPATIAL_MEDIAN, mesh.getKdTreeSplitAlgorithm());
    EXPECT_EQ(3u, mesh.getNodes()->size());
    EXPECT_DOUBLE_EQ(2.5, mesh.getX1Minimum());
    // written back as a reference
    UbFileOutputASCII out(dir + "/ref_out.txt");
    mesh.write(&out);
    // The output object lives until the end of the test, so it is closed here to get its text into
    // the file before readFile() looks. The written text begins with the type name, while read()
    // starts after it.
    out.close();
    EXPECT_NE(std::string::npos, readFile(dir + "/ref_out.txt").find("GbTriFaceMesh3D 1 true " + stl));
}
