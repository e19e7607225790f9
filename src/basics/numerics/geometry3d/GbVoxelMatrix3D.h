/*
 * Declares a geometry object made of voxels together with its placement, its file transfer and the
 * working storage of the cavity fill. Origin and spacing place the matrix in space, and the box
 * limits are computed from them and the current matrix size on each call. Node counts are kept
 * separately and can differ from the matrix if it is resized from outside. Solid and fluid numbers
 * are valid after calculateNumberOfSolidAndFluid, and writing requires a prior
 * setTransferViaFilename.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basics/container/CbArray3D.h"
#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbObject3D.h"

/// Regular grid of single-precision voxels; a voxel of value SOLID belongs to the object.
/// Voxel (i1, i2, i3) is centred at min + i * delta per axis; the box reaches min + N * delta.
class GbVoxelMatrix3D final : public GbObject3D, public UbObserver
{
public:
    using Matrix3D = CbArray3D<float, IndexerX3X2X1>;
    // The matrix may hold other values too, and they are treated differently: the counting takes
    // them as fluid, the cavity fill turns them into solid and rotateAroundY into fluid.
    static const float SOLID;
    static const float FLUID;

    GbVoxelMatrix3D();
    GbVoxelMatrix3D(int nx1, int nx2, int nx3, float initVal, double lowerThreshold = 0.0, double upperThreshold = 0.0);
    // The thresholds are applied when a VTI file is read and do not reclassify the matrix passed
    // in.
    GbVoxelMatrix3D(const Matrix3D &voxelMatrix, double lowerThreshold = 0.0, double upperThreshold = 0.0);
    ~GbVoxelMatrix3D() override                         = default;
    GbVoxelMatrix3D(const GbVoxelMatrix3D &)            = delete;
    GbVoxelMatrix3D &operator=(const GbVoxelMatrix3D &) = delete;

    GbVoxelMatrix3D *clone() override;
    void finalize() override {}

    void setVoxelMatrixMininum(double x1, double x2, double x3);
    void setVoxelMatrixDelta(double dx1, double dx2, double dx3);
    double getVoxelMatrixMininumX1() const { return minX1; }
    double getVoxelMatrixMininumX2() const { return minX2; }
    double getVoxelMatrixMininumX3() const { return minX3; }
    double getVoxelMatrixDeltaX1() const { return deltaX1; }
    double getVoxelMatrixDeltaX2() const { return deltaX2; }
    double getVoxelMatrixDeltaX3() const { return deltaX3; }
    // Returns the stored count, which does not follow a resize made through getVoxelMatrix.
    int getNodesX1() const { return nodesX1; }
    int getNodesX2() const { return nodesX2; }
    int getNodesX3() const { return nodesX3; }
    /// Serialisation rebuilds the values from this VTI file.
    void setTransferViaFilename(bool transfer, const std::string &vtiFile);
    void setAddSurfaceTriangleSetFlag(bool flag) { addSurfaceTriangleSetFlag = flag; }

    // Writable access to the live matrix. Changed values make the solid and fluid numbers
    // outdated; a changed size moves the box maximum at once but makes the counting and the cavity
    // fill throw until the node counts match again.
    Matrix3D &getVoxelMatrix() { return voxelMatrix; }
    float &operator()(int i1, int i2, int i3) { return voxelMatrix(i1, i2, i3); }

    double getX1Centroid() override { return 0.5 * (getX1Minimum() + getX1Maximum()); }
    double getX1Minimum() override { return minX1; }
    // Uses the matrix size, not nodesX1. With minimum 0, spacing 0.5 and 10 voxels the maximum is
    // 5, half a spacing beyond the outer face of the last voxel as nearestIndex sees it.
    double getX1Maximum() override { return minX1 + deltaX1 * static_cast<double>(voxelMatrix.getNX1()); }
    double getX2Centroid() override { return 0.5 * (getX2Minimum() + getX2Maximum()); }
    double getX2Minimum() override { return minX2; }
    double getX2Maximum() override { return minX2 + deltaX2 * static_cast<double>(voxelMatrix.getNX2()); }
    double getX3Centroid() override { return 0.5 * (getX3Minimum() + getX3Maximum()); }
    double getX3Minimum() override { return minX3; }
    double getX3Maximum() override { return minX3 + deltaX3 * static_cast<double>(voxelMatrix.getNX3()); }

    void setCenterCoordinates(const double &x1, const double &x2, const double &x3) override;
    using GbObject3D::setCenterCoordinates;
    void translate(const double &x1, const double &x2, const double &x3) override;

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary) override;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p) override;
    bool isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                const double &x2b, const double &x3b) override;
    bool isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                 const double &x2b, const double &x3b) override;
    bool isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b) override;

    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;
    void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles) override;

    bool hasRaytracing() override { return true; }
    /// Half the link length when the neighbour voxel along a lattice direction is solid, else 0.
    double getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3, const double &rx1,
                                         const double &rx2, const double &rx3) override;

    /// Keeps the fluid region 26-connected to the first fluid voxel; all other voxels become solid.
    void setClosedVoidSpaceToSolid();
    // Must run before the two getters below, which return 0 until then.
    void calculateNumberOfSolidAndFluid();
    std::int64_t getNumberOfSolid() const { return numberOfSolid; }
    std::int64_t getNumberOfFluid() const { return numberOfFluid; }

    // The overloads without arguments turn about the centroid. The quarter turns are lossless:
    // they permute the voxels and exchange the spacings of the two axes involved.
    void rotate90aroundX();
    void rotate90aroundY();
    void rotate90aroundZ();
    void rotate90aroundX(double cX1, double cX2, double cX3);
    void rotate90aroundY(double cX1, double cX2, double cX3);
    void rotate90aroundZ(double cX1, double cX2, double cX3);
    void mirrorX();
    void mirrorY();
    void mirrorZ();
    /// Re-samples the solid voxels rotated by theta (radians) about the x2 axis through the origin.
    void rotateAroundY(double theta);

    void writeToLegacyVTKASCII(const std::string &fileName);
    void writeToLegacyVTKBinary(const std::string &fileName);
    void writeToVTKImageDataASCII(const std::string &fileName);
    void writeToVTKImageDataAppended(const std::string &fileName);
    /// Values in [lowerThreshold, upperThreshold] become SOLID; the node counts must be set.
    void readMatrixFromVtiASCIIFile(std::string filename);

    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    std::string toString() override { return "GbVoxelMatrix3D"; }
    GbObject3DCreator *getCreator() override;

    void objectChanged(UbObservable *) override {}
    void objectWillBeDeleted(UbObservable *) override {}

private:
    /// Nearest voxel index on one axis (rounding half away from zero).
    static int nearestIndex(const double &x, const double &min, const double &delta);
    bool isSolidVoxel(int i1, int i2, int i3) const;
    // Carves the unvisited fluid voxels around the given one and queues them for the next wave.
    void findFluidNeighbor(int cx1, int cx2, int cx3);
    void syncNodeCounts();
    /// The counting and the cavity fill walk the node counts: they must match the matrix.
    void checkNodeCounts() const;

    // Result and visited marks of the cavity fill. They are members because findFluidNeighbor
    // shares them, and each fill sets them up anew.
    Matrix3D tempMatrix;
    CbArray3D<char, IndexerX3X2X1> flagMatrix;
    // Parallel lists: the entries at the same position in the three vectors form one voxel, so
    // they must be pushed, swapped and cleared together.
    std::vector<int> x1Nbr, x2Nbr, x3Nbr;
    std::vector<int> x1NbrTemp, x2NbrTemp, x3NbrTemp;

    std::string vtiFileName;
    // While this is false, write throws, since the voxels can be transferred solely through the
    // VTI file.
    bool transferViaFilename{ false };
    bool addSurfaceTriangleSetFlag{ true };

    // Needed besides the matrix because the VTI reader must know the sizes before it builds the
    // new matrix.
    int nodesX1{ 0 };
    int nodesX2{ 0 };
    int nodesX3{ 0 };
    double lowerThreshold{ 0.0 };
    double upperThreshold{ 0.0 };

    double minX1{ 0.0 };
    double minX2{ 0.0 };
    double minX3{ 0.0 };
    // The point and ray queries divide by the spacing, so it must not be 0.
    double deltaX1{ 1.0 };
    double deltaX2{ 1.0 };
    double deltaX3{ 1.0 };

    Matrix3D voxelMatrix;

    // Wide enough for grids with more voxels than an int can count.
    std::int64_t numberOfSolid{ 0 };
    std::int64_t numberOfFluid{ 0 };
};
