#pragma once

#include <string>
#include <vector>

#include "basics/objects/ObObject.h"
#include "basics/utilities/UbTuple.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbPoint3D;
class GbLine3D;
class GbTriangle3D;
class UbFileInput;
class UbFileOutput;

/// Interface of every geometric object: bounding box, point and cell tests, cell volume,
/// clipping, ray factors, surface triangulation, transformation and serialisation.
/// Boxes are passed as (x1a, x2a, x3a, x1b, x2b, x3b), a the lower, b the upper corner.
class GbObject3D : public ObObject
{
public:
    GbObject3D()                              = default;
    GbObject3D(const GbObject3D &)            = default;
    GbObject3D &operator=(const GbObject3D &) = default;
    ~GbObject3D() override                    = default;

    std::string toString() override = 0;
    GbObject3D *clone() override    = 0;
    /// The creator's type identifier, equal to the class name.
    std::string getTypeID() override;
    GbObject3DCreator *getCreator() override = 0;

    /// Releases (finalizes and deletes) the owned sub-objects.
    virtual void finalize() = 0;

    virtual double getX1Centroid() = 0;
    virtual double getX1Minimum()  = 0;
    virtual double getX1Maximum()  = 0;
    virtual double getX2Centroid() = 0;
    virtual double getX2Minimum()  = 0;
    virtual double getX2Maximum()  = 0;
    virtual double getX3Centroid() = 0;
    virtual double getX3Minimum()  = 0;
    virtual double getX3Maximum()  = 0;

    // refused unless overridden
    virtual void setCenterX1Coordinate(const double &value);
    virtual void setCenterX2Coordinate(const double &value);
    virtual void setCenterX3Coordinate(const double &value);
    virtual void setCenterCoordinates(const double &x1, const double &x2, const double &x3);
    virtual void setCenterCoordinates(const UbTupleDouble3 &position);
    virtual void rotate(const double &rx1, const double &rx2, const double &rx3);
    virtual void translate(const double &x1, const double &x2, const double &x3);
    virtual void scale(const double &sx1, const double &sx2, const double &sx3);

    /// Writes the type identifier, then the own fields.
    virtual void write(UbFileOutput *out) = 0;
    /// Reads the own fields (the type identifier has been consumed).
    virtual void read(UbFileInput *in) = 0;

    virtual bool isPointInGbObject3D(GbPoint3D *p);
    virtual bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) = 0;
    virtual bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3)                          = 0;

    virtual bool isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                        const double &x2b, const double &x3b);
    virtual bool isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b);
    virtual bool isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                 const double &x1b, const double &x2b, const double &x3b);
    /// Volume of the part of the cell inside the object; -1.0 when not computable.
    virtual double getCellVolumeInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                 const double &x1b, const double &x2b, const double &x3b);
    /// Whether the object's bounding box lies within the box.
    virtual bool isInsideCell(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                              const double &x2b, const double &x3b);

    /// Part of the segment inside the object (new, owned by the caller), or nullptr.
    virtual GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) = 0;

    /// New triangles on new points, owned by the caller.
    virtual std::vector<GbTriangle3D *> getSurfaceTriangleSet() = 0;
    /// Appends nodes and triangles; triangle indexes count from the start of nodes.
    virtual void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles);

    virtual bool hasRaytracing() { return false; }
    virtual bool raytracingSupportsPointsInside() { return false; }
    /// Multiple of (rx1, rx2, rx3) at which the ray from (x1, x2, x3) meets the surface,
    /// 0 from inside or on the surface, -1.0 when it misses.
    virtual double getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3,
                                                 const double &rx1, const double &rx2, const double &rx3);

protected:
    /// Run-time type name of this object, for refusal messages.
    std::string dynamicTypeName() const;
};
