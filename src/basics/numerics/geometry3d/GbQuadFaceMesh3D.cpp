/*
 * Holds a surface mesh of quadrilaterals in two heap vectors that the object deletes itself, and
 * answers bounding box queries for it. The bounds are computed lazily: the first getter call runs
 * calculateValues(), which scans the nodes and sets consistent, and later calls read the stored
 * values. The faces play no part in the bounds; toString() counts them and writeAVSMesh() exports
 * them. Operations that make no sense of the mesh as a solid body, and clone() and finalize(),
 * throw, while write() and read() just print a message.
 */
#include "numerics/geometry3d/GbQuadFaceMesh3D.h"

#include <iostream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileOutput.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbQuadFaceMesh3DCreator.h"

GbQuadFaceMesh3D::GbQuadFaceMesh3D()
{
    name  = "new GbMesh";
    nodes = new std::vector<Vertex>;
    quads = new std::vector<QuadFace>;
}

// The checks run before a member takes a pointer, so when one throws the vectors still belong to
// the caller. Empty vectors are accepted, and face indices are not compared with the vertex count.
GbQuadFaceMesh3D::GbQuadFaceMesh3D(std::string meshName, std::vector<Vertex> *vertices, std::vector<QuadFace> *faces)
{
    if (meshName.empty()) throw UbException(UB_EXARGS, "no name specified");
    if (!vertices) throw UbException(UB_EXARGS, "no nodes specified");
    if (!faces) throw UbException(UB_EXARGS, "no quads specified");
    name  = meshName;
    nodes = vertices;
    quads = faces;
}

GbQuadFaceMesh3D::~GbQuadFaceMesh3D()
{
    delete nodes;
    delete quads;
}

GbQuadFaceMesh3D *GbQuadFaceMesh3D::clone() { throw UbException(UB_EXARGS, "clone() - not implemented"); }
void GbQuadFaceMesh3D::finalize() { throw UbException(UB_EXARGS, "finalize() - not implemented"); }

// Fetch the pointers with getNodes() and getQuads() first, since the destructor then has just null
// to delete. With consistent cleared, the next bounds getter runs calculateValues(), which throws
// while nodes is null.
void GbQuadFaceMesh3D::init()
{
    nodes = nullptr;
    quads = nullptr;
    x1min = x1max = x2min = x2max = x3min = x3max = 0.0;
    consistent                                    = false;
}

GbObject3DCreator *GbQuadFaceMesh3D::getCreator() { return GbQuadFaceMesh3DCreator::getInstance(); }

std::string GbQuadFaceMesh3D::toString()
{
    std::stringstream ss;
    ss << "GbQuadFaceMesh3D[";
    ss << (quads ? quads->size() : 0) << "-Quadangles, " << (nodes ? nodes->size() : 0) << "-Nodes, " << std::endl;
    ss << "]";
    return ss.str();
}

// Starts from the first vertex and not from zero, so a mesh away from the origin does not get the
// origin in its box. With x values 2, 5 and 3, x1min is 2, x1max is 5 and getX1Centroid() gives
// 3.5, the middle of the box and not the mean of the vertices.
void GbQuadFaceMesh3D::calculateValues()
{
    if (!nodes || nodes->empty()) throw UbException(UB_EXARGS, "no nodes: bounds are not defined");
    const Vertex &v0 = (*nodes)[0];
    x1min = x1max = v0.x;
    x2min = x2max = v0.y;
    x3min = x3max = v0.z;
    for (const Vertex &v : *nodes) {
        if (v.x < x1min) x1min = v.x;
        if (v.x > x1max) x1max = v.x;
        if (v.y < x2min) x2min = v.y;
        if (v.y > x2max) x2max = v.y;
        if (v.z < x3min) x3min = v.z;
        if (v.z > x3max) x3max = v.z;
    }
    consistent = true;
}

double GbQuadFaceMesh3D::getX1Centroid()
{
    if (!consistent) calculateValues();
    return 0.5 * (x1min + x1max);
}
double GbQuadFaceMesh3D::getX1Minimum()
{
    if (!consistent) calculateValues();
    return x1min;
}
double GbQuadFaceMesh3D::getX1Maximum()
{
    if (!consistent) calculateValues();
    return x1max;
}
double GbQuadFaceMesh3D::getX2Centroid()
{
    if (!consistent) calculateValues();
    return 0.5 * (x2min + x2max);
}
double GbQuadFaceMesh3D::getX2Minimum()
{
    if (!consistent) calculateValues();
    return x2min;
}
double GbQuadFaceMesh3D::getX2Maximum()
{
    if (!consistent) calculateValues();
    return x2max;
}
double GbQuadFaceMesh3D::getX3Centroid()
{
    if (!consistent) calculateValues();
    return 0.5 * (x3min + x3max);
}
double GbQuadFaceMesh3D::getX3Minimum()
{
    if (!consistent) calculateValues();
    return x3min;
}
double GbQuadFaceMesh3D::getX3Maximum()
{
    if (!consistent) calculateValues();
    return x3max;
}

// A first call on a mesh with nodes also fills the bounds; the emptiness check keeps
// calculateValues() from throwing here.
bool GbQuadFaceMesh3D::isPointInGbObject3D(const double &, const double &, const double &)
{
    if (!consistent && nodes && !nodes->empty()) calculateValues();
    return false;
}

bool GbQuadFaceMesh3D::isPointInGbObject3D(const double &, const double &, const double &, bool &)
{
    throw UbException(UB_EXARGS, "not implemented");
}

bool GbQuadFaceMesh3D::isPointInObject3DHalfSpace(const double &, const double &, const double &)
{
    throw UbException(UB_EXARGS, "not implemented");
}

GbLine3D *GbQuadFaceMesh3D::createClippedLine3D(GbPoint3D &, GbPoint3D &)
{
    throw UbException(UB_EXARGS, "not implemented");
}

// Requires out, nodes and quads to be non-null.
void GbQuadFaceMesh3D::writeAVSMesh(UbFileOutput *out, bool /*normals*/)
{
    std::cout << " - write_ucd (" << out->getFileName() << ") -> ";
    out->writeLine("# UCD-File created by GbQuadFaceMesh3D");
    const int nofNodes = static_cast<int>(nodes->size());
    const int nofQuads = static_cast<int>(quads->size());
    // The UCD header counts nodes, cells, node data, cell data and model data; the last three are
    // zero because just geometry is written.
    out->writeInteger(nofNodes);
    out->writeInteger(nofQuads);
    out->writeInteger(0);
    out->writeInteger(0);
    out->writeInteger(0);
    out->writeLine();
    for (int i = 0; i < nofNodes; ++i) {
        const Vertex &v = (*nodes)[i];
        out->writeInteger(i + 1);
        out->writeDouble(v.x);
        out->writeDouble(v.y);
        out->writeDouble(v.z);
        out->writeLine();
    }
    for (int i = 0; i < nofQuads; ++i) {
        const QuadFace &q = (*quads)[i];
        out->writeInteger(i + 1);
        out->writeInteger(2);
        out->writeString("quad");
        // The faces store zero-based indices while the file numbers nodes from 1: a quad 0, 1, 2,
        // 3 is written as 1, 2, 3, 4, matching the i + 1 of the node lines.
        out->writeInteger(q.vertex1 + 1);
        out->writeInteger(q.vertex2 + 1);
        out->writeInteger(q.vertex3 + 1);
        out->writeInteger(q.vertex4 + 1);
        out->writeLine();
    }
    std::cout << "done" << std::endl;
}

void GbQuadFaceMesh3D::write(UbFileOutput *)
{
    std::cout << "GbQuadFaceMesh3D::write - sorry not implemented" << std::endl;
}
void GbQuadFaceMesh3D::read(UbFileInput *)
{
    std::cout << "GbQuadFaceMesh3D::read  - sorry not implemented" << std::endl;
}
