#pragma once

#include <map>
#include <string>
#include <vector>

#include "basics/utilities/UbTuple.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/KdTree/KdTriFaceKeySet.h"

class WbWriter;

namespace Kd
{
template <typename T>
class Tree;
}

/// Closed surface of triangles over one shared single-precision vertex array, with merging of
/// duplicate vertices, mass properties and kd-tree point-in-mesh and segment tests.
class GbTriFaceMesh3D final : public GbObject3D
{
public:
    struct Vertex {
        Vertex() = default;
        Vertex(const float &x1, const float &x2, const float &x3) : x(x1), y(x2), z(x3) {}
        float x{ 0.0f };
        float y{ 0.0f };
        float z{ 0.0f };
    };

    /// Lexicographic order on x, then y, then z (no tolerance).
    struct VertexLess {
        bool operator()(const Vertex &a, const Vertex &b) const
        {
            if (a.x < b.x) return true;
            if (b.x < a.x) return false;
            if (a.y < b.y) return true;
            if (b.y < a.y) return false;
            return a.z < b.z;
        }
    };

    struct TriFace {
        TriFace() = default;
        TriFace(const int &v1, const int &v2, const int &v3) : node1(v1), node2(v2), node3(v3) {}

        Vertex &getNode(const int &i, std::vector<Vertex> &vertices);
        void setNode(const int &i, const int &index);
        double getArea(const std::vector<Vertex> &vertices) const;
        /// Unit normal; a degenerate triangle keeps the raw cross product and is reported.
        void calculateNormal(const std::vector<Vertex> &vertices);

        int node1{ 0 };
        int node2{ 0 };
        int node3{ 0 };
        float nx{ 0.0f };
        float ny{ 0.0f };
        float nz{ 0.0f };
    };

    // int-based, so that a value read or cast from outside the list is well defined and refusable
    enum KDTREE_SPLITAGORITHM : int { KDTREE_SAH = 0, KDTREE_SPATIAL_MEDIAN = 1 };

    GbTriFaceMesh3D();
    /// Takes both vectors over.
    GbTriFaceMesh3D(std::string name, std::vector<Vertex> *nodes, std::vector<TriFace> *triangles,
                    KDTREE_SPLITAGORITHM splitAlg = KDTREE_SAH, bool removeRedundantNodes = true);
    ~GbTriFaceMesh3D() override;
    GbTriFaceMesh3D(const GbTriFaceMesh3D &)            = delete;
    GbTriFaceMesh3D &operator=(const GbTriFaceMesh3D &) = delete;

    GbTriFaceMesh3D *clone() override;
    /// Forgets both arrays without freeing them.
    void init();
    void finalize() override {}

    std::vector<Vertex> *getNodes() { return nodes; }
    std::vector<TriFace> *getTriangles() { return triangles; }

    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX1Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX2Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;
    double getX3Centroid() override;

    /// A different algorithm discards the tree; the next query rebuilds it.
    void setKdTreeSplitAlgorithm(KDTREE_SPLITAGORITHM mode);
    KDTREE_SPLITAGORITHM getKdTreeSplitAlgorithm() const { return splitAlgorithm; }

    /// Bounds, centre, normals and vertex-triangle map; discards the kd-tree.
    void calculateValues();
    /// Merges vertices closer than 1e-5 per axis, drops triangles with repeated corners or no area.
    void deleteRedundantNodes();

    double getVolume();
    UbTupleDouble3 calculateCenterOfGravity();
    /// Inertia tensor about the centre of gravity: top11, top22, top33, top12, top23, top13.
    UbTupleDouble6 calculateMomentOfInertia(double rhoP);
    std::vector<TriFace *> getTrianglesForVertex(Vertex *vertex);

    void setCenterCoordinates(const double &x1, const double &x2, const double &x3) override;
    using GbObject3D::setCenterCoordinates;
    void translate(const double &x1, const double &x2, const double &x3) override;
    void scale(const double &sx1, const double &sx2, const double &sx3) override;
    void rotate(const double &alpha, const double &beta, const double &gamma) override;
    void rotateAroundPoint(const double &px1, const double &px2, const double &px3, const double &alpha,
                           const double &beta, const double &gamma);

    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;
    void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles) override;

    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;

    using GbObject3D::isPointInGbObject3D;
    /// Ray parity with random rays; a point on the surface is inside.
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;
    /// Two opposite deterministic rays whose direction depends on counter (0 on the first call).
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, int counter);
    /// Whether the segment crosses a triangle.
    bool intersectLine(const double &p1x1, const double &p1x2, const double &p1x3, const double &p2x1,
                       const double &p2x2, const double &p2x3);

    /// Appends the facets of an ASCII STL file.
    void readMeshFromSTLFile(std::string filename, bool removeRedundantNodes);
    /// Names of the mesh file and of the normals file ("" when none).
    virtual UbDuo<std::string, std::string> writeMesh(std::string filename, WbWriter *writer, bool writeNormals = false,
                                                      std::vector<std::string> *datanames        = nullptr,
                                                      std::vector<std::vector<double>> *nodedata = nullptr);
    void writeMeshPly(const std::string &filename);

    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;

private:
    void buildKdTreeIfNeeded(bool reportOnStdout);
    /// Ray result (count or negative code) from the point in direction d (normalised here).
    int rayResult(const double &x1, const double &x2, const double &x3, const double &d1, const double &d2,
                  const double &d3);
    void randomDirection(const double &x1, const double &x2, const double &x3, double &d1, double &d2, double &d3);
    void deleteKdTree();

    KDTREE_SPLITAGORITHM splitAlgorithm{ KDTREE_SAH };
    std::vector<Vertex> *nodes{ nullptr };
    std::vector<TriFace> *triangles{ nullptr };

    std::string sourceFileName;
    bool storeAsFileReference{ false };
    double offsetX1{ 0.0 };
    double offsetX2{ 0.0 };
    double offsetX3{ 0.0 };

    double minX1{ 0.0 };
    double maxX1{ 0.0 };
    double minX2{ 0.0 };
    double maxX2{ 0.0 };
    double minX3{ 0.0 };
    double maxX3{ 0.0 };
    double centerX1{ 0.0 };
    double centerX2{ 0.0 };
    double centerX3{ 0.0 };

    bool valuesConsistent{ false };
    bool buildVertexTriangleMap{ false };
    std::multimap<Vertex *, TriFace *> vertexTriangleMap;

    Kd::Tree<double> *kdTree{ nullptr };
    /// Reused by every ray query, so a point test allocates nothing once warmed up.
    Kd::TriFaceKeySet testedTriFaces;
};
