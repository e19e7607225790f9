/*
 * Declares a quad mesh that owns two vectors, vertices and faces, where a face refers to its four
 * corners by index into the vertex vector. The bounds sit next to the data as a cache guarded by a
 * flag, and the getters fill it on demand.
 */
#pragma once

#include <string>
#include <vector>

#include "numerics/geometry3d/GbObject3D.h"

/// Surface of quadrilaterals over a shared float vertex array, written as AVS UCD.
/// It has no inside: its point test answers false.
class GbQuadFaceMesh3D final : public GbObject3D
{
public:
    struct Vertex {
        Vertex() = default;
        Vertex(float x1, float x2, float x3) : x(x1), y(x2), z(x3) {}
        float x{ 0.0f };
        float y{ 0.0f };
        float z{ 0.0f };
    };
    // Corners are zero-based positions in the node vector; the default of four zeros names the
    // first vertex four times.
    struct QuadFace {
        QuadFace() = default;
        QuadFace(int v1, int v2, int v3, int v4) : vertex1(v1), vertex2(v2), vertex3(v3), vertex4(v4) {}
        int vertex1{ 0 };
        int vertex2{ 0 };
        int vertex3{ 0 };
        int vertex4{ 0 };
    };

    GbQuadFaceMesh3D();
    /// Takes both vectors over.
    GbQuadFaceMesh3D(std::string name, std::vector<Vertex> *nodes, std::vector<QuadFace> *quads);
    ~GbQuadFaceMesh3D() override;
    // The destructor deletes both vectors, so a member-wise copy would delete them twice.
    GbQuadFaceMesh3D(const GbQuadFaceMesh3D &)            = delete;
    GbQuadFaceMesh3D &operator=(const GbQuadFaceMesh3D &) = delete;

    GbQuadFaceMesh3D *clone() override;
    void finalize() override;
    /// Forgets both vectors without deleting them.
    void init();

    // Hands out the owned vector itself. Moving vertices through it after the bounds were computed
    // leaves the stored bounds as they were.
    std::vector<Vertex> *getNodes() { return nodes; }
    std::vector<QuadFace> *getQuads() { return quads; }

    std::string getName() override { return name; }
    std::string toString() override;
    GbObject3DCreator *getCreator() override;

    /// Bounds from the nodes, computed once.
    void calculateValues();
    double getX1Centroid() override;
    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX2Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX3Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;
    bool isPointInObject3DHalfSpace(const double &xp, const double &yp, const double &zp);

    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;
    // Returns an empty set; the quads are not split into triangles.
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override { return std::vector<GbTriangle3D *>(); }

    void writeAVSMesh(UbFileOutput *out, bool normals = false);

    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

private:
    std::vector<Vertex> *nodes{ nullptr };
    std::vector<QuadFace> *quads{ nullptr };
    double x1min{ 0.0 };
    double x1max{ 0.0 };
    double x2min{ 0.0 };
    double x2max{ 0.0 };
    double x3min{ 0.0 };
    double x3max{ 0.0 };
    // True once calculateValues() has stored the bounds; init() sets it back to false.
    bool consistent{ false };
};
