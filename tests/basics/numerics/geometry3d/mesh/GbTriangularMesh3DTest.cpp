/*
 * Builds the same closed surface as an indexed face mesh and as a mesh of heap-allocated point and
 * triangle objects, and demands equal answers from both. Further tests feed small hand-made
 * triangle lists to the object mesh to pin its tolerances, ownership, refusals and error texts,
 * and a mesh of quads gets similar checks. Where a test compares written text, it lets the output
 * stream go out of scope first and then reads the file back through a small helper. An accepted
 * triangle belongs to its mesh, so the tests free meshes and leave the triangles alone.
 */
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../GeometryTestHelpers.h"
#include "MeshTestShapes.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbQuadFaceMesh3D.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbTriangularMesh3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbQuadFaceMesh3DCreator.h"
#include "support/ThrownMessage.h"

using namespace meshtest;

namespace
{
// Relative to the working directory of the test run. The tests that write here call makeDirectory
// first.
const std::string dir = "trimesh_files";

std::string readFile(const std::string &path)
{
    // A file that cannot be opened yields an empty string, so missing output shows up as a failed
    // comparison and not as an exception.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The corners are new points on every call, so two triangles from here never share a node object,
// even at equal coordinates. RedundantNodesMerged depends on that: its two triangles start with
// six separate points.
GbTriangle3D *tri(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz)
{
    return new GbTriangle3D(new GbPoint3D(ax, ay, az), new GbPoint3D(bx, by, bz), new GbPoint3D(cx, cy, cz));
}

/// The same surface as a mesh of triangle objects; corners shared per vertex index when shared is set.
GbTriangularMesh3D *objectMesh(GbTriFaceMesh3D &m, bool shared)
{
    auto *tris = new std::vector<GbTriangle3D *>;
    std::vector<GbPoint3D *> points;
    // Points are created in node order, so the node indices of a face can be used directly as
    // positions in this list.
    for (const auto &v : *m.getNodes()) points.push_back(new GbPoint3D(v.x, v.y, v.z));
    for (const auto &t : *m.getTriangles()) {
        if (shared)
            tris->push_back(new GbTriangle3D(points[t.node1], points[t.node2], points[t.node3]));
        else {
            const int n[3] = { t.node1, t.node2, t.node3 };
            GbPoint3D *c[3];
            for (int k = 0; k < 3; ++k) c[k] = new GbPoint3D(points[n[k]]);
            tris->push_back(new GbTriangle3D(c[0], c[1], c[2]));
        }
    }
    // Without sharing, the points were only templates for the copies and no triangle refers to
    // them, so they are freed here. With sharing the triangles hold these very objects and they
    // must survive.
    if (!shared)
        for (GbPoint3D *p : points) delete p;
    // Frees the vector after the constructor below has run, but not the triangles it points to.
    // That is enough because the triangles-only constructor does not keep the caller's vector;
    // other tests pass it one that lives on the stack.
    std::unique_ptr<std::vector<GbTriangle3D *>> list(tris);
    return new GbTriangularMesh3D("objects", tris);
}
} // namespace

TEST(GbTriangularMesh3D, AnswersLikeIndexedMesh)
{
    const CellShape cube = unitCube(1.3, { { 0.2, -0.4, 0.1 } });
    const CellShape ell  = lPrism();
    const IcoSphere ico(2, 0.8, { { 0.1, 0.2, -0.3 } });
    std::unique_ptr<GbTriFaceMesh3D> indexed[3] = { std::unique_ptr<GbTriFaceMesh3D>(makeMesh(cube, 2)),
                                                    std::unique_ptr<GbTriFaceMesh3D>(makeMesh(ell, 2)),
                                                    std::unique_ptr<GbTriFaceMesh3D>(makeMesh(ico)) };
    std::mt19937 gen(777u);
    for (int s = 0; s < 3; ++s) {
        // The L prism gets separate points for each corner while the cube and the sphere share
        // them, so both node layouts must agree with the indexed mesh.
        std::unique_ptr<GbTriangularMesh3D> objects(objectMesh(*indexed[s], s != 1));
        ASSERT_EQ(indexed[s]->getTriangles()->size(), objects->getTriangles()->size());
        const double lo[3] = { indexed[s]->getX1Minimum(), indexed[s]->getX2Minimum(), indexed[s]->getX3Minimum() };
        const double hi[3] = { indexed[s]->getX1Maximum(), indexed[s]->getX2Maximum(), indexed[s]->getX3Maximum() };
        int inside         = 0;
        // The header has no increment because n counts accepted points only. A sample rejected
        // below is drawn again, so each shape really gets 1000 comparisons.
        for (int n = 0; n < 1000;) {
            double p[3];
            // The sampling box is 0.1 larger than the mesh on each side, which also yields points
            // outside the bounding box.
            for (int a = 0; a < 3; ++a) p[a] = std::uniform_real_distribution<double>(lo[a] - 0.1, hi[a] + 0.1)(gen);
            // The sphere's value is taken by magnitude. A negative distance would otherwise fall
            // below the limit in the next step, and such points would be skipped however far from
            // the surface they lie.
            const double dist = s == 0 ? cube.planeDistance(p[0], p[1], p[2])
                                       : (s == 1 ? ell.planeDistance(p[0], p[1], p[2])
                                                 : std::fabs(ico.planeDistance(p[0], p[1], p[2])));
            // Right at a face, rounding may decide the answer differently in the two meshes, so
            // such points are left out of the comparison.
            if (dist < 1e-6) continue;
            ++n;
            const bool a = indexed[s]->isPointInGbObject3D(p[0], p[1], p[2]);
            inside += a;
            ASSERT_EQ(a, objects->isPointInGbObject3D(p[0], p[1], p[2]))
                << "shape " << s << " at " << p[0] << " " << p[1] << " " << p[2];
        }
        // Guards against an empty success: if both meshes called every point outside, the
        // comparisons above would still pass.
        EXPECT_GT(inside, 100);
        // the convex cube and sphere also answer by half-spaces
        if (s != 1) {
            // A point inside an L can lie beyond the plane of a face at the notch, so a half-space
            // answer need not mean inside there. For convex bodies the two notions agree.
            EXPECT_TRUE(objects->isPointInObject3DHalfSpace(indexed[s]->getX1Centroid(), indexed[s]->getX2Centroid(),
                                                            indexed[s]->getX3Centroid()));
            EXPECT_FALSE(objects->isPointInObject3DHalfSpace(hi[0] + 0.1, hi[1], hi[2]));
        }
    }
}

TEST(GbTriangularMesh3D, SurfaceAndOutsideBoxPoints)
{
    std::unique_ptr<GbTriFaceMesh3D> indexed(makeMesh(unitCube(), 1));
    std::unique_ptr<GbTriangularMesh3D> mesh(objectMesh(*indexed, true));
    EXPECT_TRUE(mesh->isPointInGbObject3D(0.5, 0.5, 0.5));
    EXPECT_TRUE(mesh->isPointInGbObject3D(1.0, 0.3, 0.2)); // on a face
    EXPECT_TRUE(mesh->isPointInGbObject3D(1.0, 1.0, 1.0)); // a vertex
    EXPECT_FALSE(mesh->isPointInGbObject3D(1.02, 0.5, 0.5));
    // With no triangles there is nothing to be inside of, but also no plane that could reject a
    // point. That is why the two queries give opposite answers on the empty mesh.
    GbTriangularMesh3D empty;
    EXPECT_FALSE(empty.isPointInGbObject3D(0.0, 0.0, 0.0));
    EXPECT_TRUE(empty.isPointInObject3DHalfSpace(5.0, 5.0, 5.0));
}

TEST(GbTriangularMesh3D, DegenerateTriangleThrows)
{
    // a closed cube plus a triangle of three collinear corners through the query point
    std::unique_ptr<GbTriFaceMesh3D> indexed(makeMesh(unitCube(), 1));
    // The node list is kept at hand, unlike in objectMesh, because three extra points must join it
    // before the mesh is built. This constructor is given nodes and triangles, and the test
    // deletes neither vector.
    auto *nodes = new std::vector<GbPoint3D *>;
    auto *tris  = new std::vector<GbTriangle3D *>;
    for (const auto &v : *indexed->getNodes()) nodes->push_back(new GbPoint3D(v.x, v.y, v.z));
    for (const auto &t : *indexed->getTriangles())
        tris->push_back(new GbTriangle3D((*nodes)[t.node1], (*nodes)[t.node2], (*nodes)[t.node3]));
    GbPoint3D *a = new GbPoint3D(0.2, 0.5, 0.5), *b = new GbPoint3D(0.4, 0.5, 0.5), *c = new GbPoint3D(0.6, 0.5, 0.5);
    nodes->insert(nodes->end(), { a, b, c });
    tris->push_back(new GbTriangle3D(a, b, c));
    GbTriangularMesh3D mesh("degenerate", nodes, tris);
    // The extra triangle runs along x1 from 0.2 to 0.6 at x2 = x3 = 0.5, so 0.3 lies on it. Its
    // area is zero and it has no normal that could tell inside from outside.
    EXPECT_THROW(mesh.isPointInGbObject3D(0.3, 0.5, 0.5), UbException);
    // away from its box the other triangles answer
    EXPECT_TRUE(mesh.isPointInGbObject3D(0.5, 0.1, 0.9));
}

TEST(GbTriangularMesh3D, TrianglesOnlyConstructor)
{
    // shared corners are listed once: the destructor deletes each object once
    GbPoint3D *p0 = new GbPoint3D(0, 0, 0), *p1 = new GbPoint3D(1, 0, 0), *p2 = new GbPoint3D(0, 1, 0),
              *p3 = new GbPoint3D(0, 0, 1);
    // The first four triangles form a tetrahedron with its corners ordered so that the normals
    // point outward. Each of p0 to p3 is used by three of them. The last two are slivers on either
    // side of the area limit.
    std::vector<GbTriangle3D *> list{ new GbTriangle3D(p0, p2, p1),
                                      new GbTriangle3D(p0, p1, p3),
                                      new GbTriangle3D(p0, p3, p2),
                                      new GbTriangle3D(p1, p2, p3),
                                      tri(0, 0, 0, 1e-5, 0, 0, 0, 1e-6, 0),       // area 5e-12: dropped
                                      tri(5, 0, 0, 5 + 4e-5, 0, 0, 5, 1e-6, 0) }; // area 2e-11: kept
    {
        GbTriangularMesh3D mesh("tet", &list);
        // Four faces and the larger sliver remain. The nodes are the four shared corners plus the
        // three points of that sliver.
        EXPECT_EQ(5u, mesh.getTriangles()->size());
        EXPECT_EQ(4u + 3u, mesh.getNodes()->size());
        // The constructor writes back into the caller's list: the slot of the dropped triangle
        // becomes null, while the kept one stays. Code that walks the list afterwards must expect
        // null entries.
        EXPECT_EQ(nullptr, list[4]);
        EXPECT_NE(nullptr, list[5]);
        EXPECT_EQ("GbTriangularMesh3D[5-Triangles, 7-Nodes, 0-Edges\n]", mesh.toString());
        EXPECT_NEAR(1.0 / 6.0, mesh.getVolume(), 1e-12); // the sliver adds nothing
    }
    std::vector<GbTriangle3D *> none; // a refused mesh takes nothing over
    EXPECT_TRUE(throwsWith([&] { GbTriangularMesh3D m("", &none); }, ubMessage("no name specified")));
    EXPECT_TRUE(throwsWith([] { GbTriangularMesh3D m("a", nullptr); }, ubMessage("no triangles specified")));
    // All three lists are null here, yet the message names the nodes, so that check is the one
    // that fires.
    EXPECT_TRUE(
        throwsWith([] { GbTriangularMesh3D m("a", nullptr, nullptr, nullptr); }, ubMessage("no nodes specified")));
}

TEST(GbTriangularMesh3D, RedundantNodesMerged)
{
    std::unique_ptr<GbTriFaceMesh3D> indexed(makeMesh(unitCube(), 1));
    std::unique_ptr<GbTriangularMesh3D> mesh(objectMesh(*indexed, false));
    // Twelve triangles with three corners of their own give 36 nodes, and merging leaves the eight
    // cube vertices. The unchanged volume and point test show that the triangles still describe
    // the same cube.
    ASSERT_EQ(36u, mesh->getNodes()->size());
    mesh->deleteRedundantNodes();
    EXPECT_EQ(8u, mesh->getNodes()->size());
    EXPECT_NEAR(1.0, mesh->getVolume(), 1e-12);
    EXPECT_TRUE(mesh->isPointInGbObject3D(0.5, 0.5, 0.5));

    // tolerance 1e-10 per coordinate
    for (const auto &c : { std::make_pair(1e-10, 1u), std::make_pair(1.1e-10, 2u) }) {
        // The corner (1, 0, 0) occurs twice exactly and always merges, and (0, -1, 0) is new. The
        // corner at c.first merges with the origin at 1e-10, giving 3 + 1 nodes, but not at
        // 1.1e-10, giving 3 + 2. The limit itself is therefore included.
        std::vector<GbTriangle3D *> list{ tri(0, 0, 0, 1, 0, 0, 0, 1, 0), tri(c.first, 0, 0, 0, -1, 0, 1, 0, 0) };
        GbTriangularMesh3D m("m", &list);
        m.deleteRedundantNodes();
        EXPECT_EQ(3u + c.second, m.getNodes()->size()) << c.first;
    }
}

TEST(GbTriangularMesh3D, TransformsAndMass)
{
    std::unique_ptr<GbTriFaceMesh3D> indexed(makeMesh(unitCube(), 1));
    std::unique_ptr<GbTriangularMesh3D> mesh(objectMesh(*indexed, true));
    // The observer is destroyed before the mesh, being declared after it, so it must be removed
    // from the node before the test ends.
    CountingObserver observer;
    (*mesh->getNodes())[0]->addObserver(&observer);
    mesh->translate(3.0, 0.0, 0.0);
    // One translation gives the node three notifications, although two of the offsets are zero. A
    // node shared by several triangles must move once; moving it once per triangle would raise the
    // count.
    EXPECT_EQ(3, observer.changed);
    (*mesh->getNodes())[0]->removeObserver(&observer);
    EXPECT_DOUBLE_EQ(3.5, mesh->getX1Centroid());
    // The angle is in degrees and the turn is about the mesh's own centre, which is why the
    // centroid stays at 3.5 after the shift.
    mesh->rotate(90.0, 0.0, 0.0);
    EXPECT_NEAR(3.5, mesh->getX1Centroid(), 1e-12);
    EXPECT_NEAR(1.0, mesh->getX2Maximum() - mesh->getX2Minimum(), 1e-12);
    EXPECT_NEAR(6.0, mesh->getArea(), 1e-12);
    EXPECT_NEAR(1.0, mesh->getVolume(), 1e-12);
    const UbTupleDouble3 c = mesh->calculateCenterOfGravity();
    EXPECT_NEAR(3.5, val<1>(c), 1e-12);
    const UbTupleDouble6 I = mesh->calculateMomentOfInertia(1.0);
    // A unit cube of density 1 has the moment (1 + 1) / 12 = 1/6 about an axis through its centre.
    // About the origin it would be far larger after the shift by 3. The product of inertia
    // vanishes by symmetry.
    EXPECT_NEAR(1.0 / 6.0, val<2>(I), 1e-12);
    EXPECT_NEAR(0.0, val<6>(I), 1e-12);
    // the centroid is the box centre, not the mean of the nodes
    std::vector<GbTriangle3D *> list{ tri(0, 0, 0, 0, 1, 0, 3, 0, 0) };
    GbTriangularMesh3D m("m", &list);
    // The mean of the corners would be (0 + 0 + 3) / 3 = 1, while the box from 0 to 3 has its
    // centre at 1.5.
    EXPECT_DOUBLE_EQ(1.5, m.getX1Centroid());
}

TEST(GbTriangularMesh3D, RefusedOperations)
{
    GbTriangularMesh3D mesh;
    EXPECT_EQ("new GbMesh", mesh.getName());
    EXPECT_EQ("GbTriangularMesh3D", mesh.getTypeID());
    GbPoint3D a, b;
    bool onBoundary = false;
    EXPECT_TRUE(throwsWith([&] { mesh.getVolumeForRectangle(&a, &b); }, ubMessage("not yet implemented")));
    EXPECT_TRUE(throwsWith([&] { mesh.getX3RangeForRectangle(&a, &b); }, ubMessage("not implemented")));
    EXPECT_TRUE(throwsWith([&] { mesh.isPointInGbObject3D(0, 0, 0, onBoundary); }, ubMessage("not implemented")));
    EXPECT_TRUE(throwsWith([&] { mesh.clone(); }, ubMessage("not implemented")));
    EXPECT_THROW(mesh.finalize(), UbException);
    std::unique_ptr<GbObject3D> created(GbObject3DFactory::getInstance()->createEmptyGbObject3D("GbTriangularMesh3D"));
    EXPECT_NE(nullptr, dynamic_cast<GbTriangularMesh3D *>(created.get()));
}

TEST(GbTriangularMeshOutput, AvsUcdOfOneTriangle)
{
    std::vector<GbTriangle3D *> list{ tri(0, 0, 0, 1, 0, 0, 0, 1, 0) };
    GbTriangularMesh3D mesh("one", &list);
    UbSystem::makeDirectory(dir);
    {
        // The inner scope destroys the stream before readFile opens the same path, so nothing is
        // left in a buffer.
        UbFileOutputASCII out(dir + "/one.inp");
        mesh.writeAVSMesh(&out, false);
    }
    EXPECT_EQ("# UCD-File created by GbTriangularMesh3D\n"
              "3 1 0 0 0 \n"
              "1 0 0 0 \n"
              "2 1 0 0 \n"
              "3 0 1 0 \n"
              "1 2 tri 1 2 3 \n",
              readFile(dir + "/one.inp"));
    {
        UbFileOutputASCII out(dir + "/one_normals.inp");
        mesh.writeAVSMesh(&out, true);
    }
    // The normal adds two points and a line cell per triangle: the centroid and the centroid plus
    // the unit normal. Counts grow from 3 and 1 to 5 and 2, and the new points are numbered after
    // the mesh nodes.
    EXPECT_EQ("# UCD-File created by GbTriangularMesh3D\n"
              "5 2 0 0 0 \n"
              "1 0 0 0 \n"
              "2 1 0 0 \n"
              "3 0 1 0 \n"
              "4 0.333333333333333 0.333333333333333 0 \n"
              "5 0.333333333333333 0.333333333333333 1 \n"
              "1 2 tri 1 2 3 \n"
              "2 2 line 4 5 \n",
              readFile(dir + "/one_normals.inp"));

    GbTriangularMesh3D empty;
    {
        UbFileOutputASCII out(dir + "/empty.inp");
        empty.writeAVSMesh(&out, true);
    }
    EXPECT_EQ("# UCD-File created by GbTriangularMesh3D\n0 0 0 0 0 \n", readFile(dir + "/empty.inp"));
}

TEST(GbTriangularMeshOutput, WriterGetsEveryCorner)
{
    std::unique_ptr<GbTriFaceMesh3D> indexed(makeMesh(unitCube(), 1));
    std::unique_ptr<GbTriangularMesh3D> mesh(objectMesh(*indexed, true));
    UbSystem::makeDirectory(dir);
    mesh->writeMesh(dir + "/cube", WbWriterVtkXmlASCII::getInstance(), true);
    // The writer gets three corners per triangle, 12 * 3 = 36, even though the mesh shares eight
    // nodes. The file of normals holds two end points per triangle, 12 * 2 = 24.
    EXPECT_NE(std::string::npos, readFile(dir + "/cube.ascii.vtu").find("NumberOfPoints=\"36\""));
    EXPECT_NE(std::string::npos, readFile(dir + "/cube_normals.ascii.vtu").find("NumberOfPoints=\"24\""));
}

TEST(GbQuadFaceMesh3D, RegularGridsAndAvsUcdFile)
{
    std::unique_ptr<GbQuadFaceMesh3D> line(
        GbQuadFaceMesh3DCreator::createQuadMesh3D(1, 3, 0.0f, 0.0f, 1.0, 1.0, 0.0f, "l"));
    // A grid one node wide still has nodes but no cells: (1 - 1) * (3 - 1) = 0 quads.
    EXPECT_EQ(3u, line->getNodes()->size());
    EXPECT_EQ(0u, line->getQuads()->size());
    std::unique_ptr<GbQuadFaceMesh3D> m(
        GbQuadFaceMesh3DCreator::createQuadMesh3D(3, 2, 1.0f, 2.0f, 0.5, 0.25, 3.0f, "m"));
    ASSERT_EQ(6u, m->getNodes()->size());
    ASSERT_EQ(2u, m->getQuads()->size());
    // Nodes run fastest in x2, so node (i, j) has index 2 * i + j here. The second quad has
    // corners (1,0), (2,0), (2,1) and (1,1), which gives 2, 4, 5, 3.
    const auto &q = (*m->getQuads())[1];
    EXPECT_EQ(2, q.vertex1);
    EXPECT_EQ(4, q.vertex2);
    EXPECT_EQ(5, q.vertex3);
    EXPECT_EQ(3, q.vertex4);
    EXPECT_DOUBLE_EQ(2.0, m->getX1Maximum());
    EXPECT_DOUBLE_EQ(2.125, m->getX2Centroid());
    // The point lies on the sheet itself, but the sheet encloses no volume and the answer is
    // false.
    EXPECT_FALSE(m->isPointInGbObject3D(1.5, 2.1, 3.0));
    EXPECT_EQ("GbQuadFaceMesh3D[2-Quadangles, 6-Nodes, \n]", m->toString());

    std::unique_ptr<GbQuadFaceMesh3D> grid(
        GbQuadFaceMesh3DCreator::createQuadMesh3D(2, 2, 0.0f, 0.0f, 1.0, 1.0, 0.0f, "g"));
    UbSystem::makeDirectory(dir);
    {
        UbFileOutputASCII out(dir + "/quads.inp");
        grid->writeAVSMesh(&out);
    }
    // The file counts nodes from 1, so the corners 0, 2, 3, 1 of the single quad appear as 1 3 4
    // 2.
    EXPECT_EQ("# UCD-File created by GbQuadFaceMesh3D\n"
              "4 1 0 0 0 \n"
              "1 0 0 0 \n"
              "2 0 1 0 \n"
              "3 1 0 0 \n"
              "4 1 1 0 \n"
              "1 2 quad 1 3 4 2 \n",
              readFile(dir + "/quads.inp"));

    std::vector<GbQuadFaceMesh3D::Vertex> noNodes; // a refused mesh takes nothing over
    std::vector<GbQuadFaceMesh3D::QuadFace> noQuads;
    EXPECT_TRUE(throwsWith([&] { GbQuadFaceMesh3D x("", &noNodes, &noQuads); }, ubMessage("no name specified")));
    EXPECT_TRUE(throwsWith([&] { grid->clone(); }, ubMessage("clone() - not implemented")));
    bool onBoundary = false;
    EXPECT_TRUE(throwsWith([&] { grid->isPointInGbObject3D(0, 0, 0, onBoundary); }, ubMessage("not implemented")));
    EXPECT_TRUE(grid->getSurfaceTriangleSet().empty());
    std::unique_ptr<GbObject3D> created(GbObject3DFactory::getInstance()->createEmptyGbObject3D("GbQuadFaceMesh3D"));
    EXPECT_EQ("new GbMesh", created->getName());
}
