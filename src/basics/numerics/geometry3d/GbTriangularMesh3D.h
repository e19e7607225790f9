#pragma once

#include <string>
#include <vector>

#include "basics/utilities/UbTuple.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbVector3D.h"

class GbLine3D;
class GbPoint3D;
class GbTriangle3D;
class WbWriter;

/// Closed surface of triangle objects over point objects; point test by random rays.
/// The mesh owns its points, triangles and edges.
class GbTriangularMesh3D final : public GbObject3D
{
public:
    GbTriangularMesh3D();
    /// Takes both lists over.
    GbTriangularMesh3D(std::string name, std::vector<GbPoint3D *> *nodes, std::vector<GbTriangle3D *> *triangles);
    /// Takes the triangles of the list (not the list) and lists each corner object once; triangles
    /// without area are deleted and their entries in the caller's list set to null.
    GbTriangularMesh3D(std::string name, std::vector<GbTriangle3D *> *triangles);
    /// Takes all three lists over.
    GbTriangularMesh3D(std::string name, std::vector<GbPoint3D *> *nodes, std::vector<GbLine3D *> *edges,
                       std::vector<GbTriangle3D *> *triangles);
    ~GbTriangularMesh3D() override;
    GbTriangularMesh3D(const GbTriangularMesh3D &)            = delete;
    GbTriangularMesh3D &operator=(const GbTriangularMesh3D &) = delete;

    GbTriangularMesh3D *clone() override;
    void finalize() override;

    std::vector<GbPoint3D *> *getNodes() { return nodes; }
    std::vector<GbTriangle3D *> *getTriangles() { return triangles; }
    std::vector<GbLine3D *> *getEdges() { return edges; }

    double getX1Centroid() override;
    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX2Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX3Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;
    void calculateValues();

    void translate(const double &x1, const double &x2, const double &x3) override;
    /// Angles as CoordinateTransformation3D takes them, about the centre of the extent box.
    void rotate(const double &alpha, const double &beta, const double &gamma) override;

    /// Merges point objects equal within 1e-10 into the first of them.
    void deleteRedundantNodes();

    double getArea();
    double getVolume();
    UbTupleDouble3 calculateCenterOfGravity();
    UbTupleDouble6 calculateMomentOfInertia(double rhoP);

    double getVolumeForRectangle(GbPoint3D *p1, GbPoint3D *p2);
    std::vector<GbTriangle3D *> getTrianglesForRectangle(GbPoint3D *p1, GbPoint3D *p2);
    std::vector<GbPoint3D *> getNodesForRectangle(GbPoint3D *p1, GbPoint3D *p2);
    UbTupleDouble2 getX3RangeForRectangle(GbPoint3D *p1, GbPoint3D *p2);
    double getX3MinimumForRectangle(GbPoint3D *p1, GbPoint3D *p2);
    double getX3MaximumForRectangle(GbPoint3D *p1, GbPoint3D *p2);

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;
    /// Half-space test; exact for convex meshes only.
    bool isPointInObject3DHalfSpace(const double &xp, const double &yp, const double &zp);
    bool isPointInObject3DRayCrossing(const double &xp, const double &yp, const double &zp, int radius, int numVertices,
                                      int numTriangles);

    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;

    void writeMesh(std::string filename, WbWriter *writer, bool writeNormals = false);
    void writeAVSMesh(UbFileOutput *out, bool normals = false);

    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;

    // random-ray crossing test; codes: '0' none, '1' plane crossed, 'p' segment in the plane,
    // 'q'/'r' end in the plane, 'f' face, 'e' edge, 'v' vertex, 'F'/'E'/'V' point on face, edge,
    // vertex, 'd' degenerate triangle (the ray is drawn anew)
    bool InPolyhedron(int F, GbVector3D &q, int radius);
    static void RandomRay(GbVector3D &ray, int radius);
    static bool BoxTest(GbTriangle3D *triangle, GbVector3D &q, GbVector3D &r);
    static char SegTriInt(GbTriangle3D *triangle, GbVector3D &q, GbVector3D &r, GbVector3D &p);
    static char SegPlaneInt(GbTriangle3D *triangle, GbVector3D &q, GbVector3D &r, GbVector3D &p, int *m);
    static int PlaneCoeff(GbTriangle3D *triangle, GbVector3D &N, double *D);
    static char InTri3D(GbTriangle3D *triangle, int m, GbVector3D &p);
    static char InTri2D(GbVector3D Tp[3], GbVector3D &pp);
    static double AreaSign(GbVector3D &a, GbVector3D &b, GbVector3D &c);
    static char InPlane(GbTriangle3D *triangle, int m, GbVector3D &q, GbVector3D &r, GbVector3D &p);
    static char SegTriCross(GbTriangle3D *triangle, GbVector3D &q, GbVector3D &r);
    static double VolumeSign(GbVector3D &a, GbVector3D &b, GbVector3D &c, GbVector3D &d);

private:
    std::vector<GbPoint3D *> *nodes{ nullptr };
    std::vector<GbLine3D *> *edges{ nullptr };
    std::vector<GbTriangle3D *> *triangles{ nullptr };
    int ptInObjTest{ 0 };

    double x1min{ 0.0 };
    double x1max{ 0.0 };
    double x2min{ 0.0 };
    double x2max{ 0.0 };
    double x3min{ 0.0 };
    double x3max{ 0.0 };
    bool valuesConsistent{ false };
};
