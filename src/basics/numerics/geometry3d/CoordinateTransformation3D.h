/*
 * Keeps an affine map between world and grid coordinates as ready-made coefficients: for each
 * direction, one row of three factors and a shift per target coordinate. setTransformationValues
 * fills them from origin, deltas and angles; the transform methods then evaluate one row each,
 * without trigonometry or matrix inversion. Each of these methods first looks at the active flag
 * and hands its own coordinate back unchanged when it is false. The IgnoringRotation variants
 * leave the rows aside and work from origin and delta of a single axis.
 */
#pragma once

#include <string>

/// Maps world coordinates to grid coordinates and back: origin shift, one delta per axis and a
/// rotation by three angles in degrees. Trivially copyable: checkpoints store the 33 doubles and
/// the two flags byte for byte, in the order of the members.
class CoordinateTransformation3D final
{
public:
    /// Identity.
    CoordinateTransformation3D();
    CoordinateTransformation3D(const double &originX1, const double &originX2, const double &originX3,
                               const double &dx1, const double &dx2, const double &dx3);
    CoordinateTransformation3D(const double &originX1, const double &originX2, const double &originX3,
                               const double &dx1, const double &dx2, const double &dx3, const double &alpha,
                               const double &beta, const double &gamma);
    /// The other's nine values; both flags become true.
    explicit CoordinateTransformation3D(CoordinateTransformation3D *transformation);

    /// Throws when |dx| < 1e-11 on some axis (nothing is changed then).
    void setTransformationValues(const double &originX1, const double &originX2, const double &originX3,
                                 const double &dx1, const double &dx2, const double &dx3, const double &alpha,
                                 const double &beta, const double &gamma);
    /// Only while values have been set.
    void setActive(const bool &active);
    bool isActive() const { return active; }
    bool isTransformation() const { return transformation; }

    // Offsets and scalings are the plain origin and delta, not the shifts and factors of the rows,
    // and they are returned even while the map is inactive.
    double getX1CoordinateOffset() const { return originX1; }
    double getX2CoordinateOffset() const { return originX2; }
    double getX3CoordinateOffset() const { return originX3; }
    double getX1CoordinateScaling() const { return dx1; }
    double getX2CoordinateScaling() const { return dx2; }
    double getX3CoordinateScaling() const { return dx3; }
    double getRotationX1Angle() const { return alpha; }
    double getRotationX2Angle() const { return beta; }
    double getRotationX3Angle() const { return gamma; }

    // world -> grid
    double transformForwardToX1Coordinate(const double &x1, const double &x2, const double &x3) const
    {
        // All three world coordinates are needed because a rotation mixes the axes. Keep the world
        // triple until all three methods have run; overwriting x1 with its grid value first would
        // feed a wrong x1 into the rows for x2 and x3.
        return active ? toX1factorX1 * x1 + toX1factorX2 * x2 + toX1factorX3 * x3 + toX1delta : x1;
    }
    double transformForwardToX2Coordinate(const double &x1, const double &x2, const double &x3) const
    {
        return active ? toX2factorX1 * x1 + toX2factorX2 * x2 + toX2factorX3 * x3 + toX2delta : x2;
    }
    double transformForwardToX3Coordinate(const double &x1, const double &x2, const double &x3) const
    {
        return active ? toX3factorX1 * x1 + toX3factorX2 * x2 + toX3factorX3 * x3 + toX3delta : x3;
    }
    double transformForwardToX1CoordinateIgnoringRotation(const double &x1) const
    {
        // With originX1 = 10 and dx1 = 2 the world value 14 becomes (14 - 10) / 2 = 2. The
        // division relies on the lower limit that setTransformationValues puts on |dx1|.
        return active ? (x1 - originX1) / dx1 : x1;
    }
    double transformForwardToX2CoordinateIgnoringRotation(const double &x2) const
    {
        return active ? (x2 - originX2) / dx2 : x2;
    }
    double transformForwardToX3CoordinateIgnoringRotation(const double &x3) const
    {
        return active ? (x3 - originX3) / dx3 : x3;
    }

    // grid -> world
    double transformBackwardToX1Coordinate(const double &x1, const double &x2, const double &x3) const
    {
        // Uses its own stored row, so both sets of rows have to describe the same map; changing
        // one set alone breaks the round trip.
        return active ? fromX1factorX1 * x1 + fromX1factorX2 * x2 + fromX1factorX3 * x3 + fromX1delta : x1;
    }
    double transformBackwardToX2Coordinate(const double &x1, const double &x2, const double &x3) const
    {
        return active ? fromX2factorX1 * x1 + fromX2factorX2 * x2 + fromX2factorX3 * x3 + fromX2delta : x2;
    }
    double transformBackwardToX3Coordinate(const double &x1, const double &x2, const double &x3) const
    {
        return active ? fromX3factorX1 * x1 + fromX3factorX2 * x2 + fromX3factorX3 * x3 + fromX3delta : x3;
    }
    double transformBackwardToX1CoordinateIgnoringRotation(const double &x1) const
    {
        // Undoes the forward variant by scaling before shifting: 2 * 2 + 10 = 14.
        return active ? x1 * dx1 + originX1 : x1;
    }
    double transformBackwardToX2CoordinateIgnoringRotation(const double &x2) const
    {
        return active ? x2 * dx2 + originX2 : x2;
    }
    double transformBackwardToX3CoordinateIgnoringRotation(const double &x3) const
    {
        return active ? x3 * dx3 + originX3 : x3;
    }

    std::string toString() const;

    // Stored verbatim by the checkpoints; written only by setTransformationValues otherwise.
    double originX1, originX2, originX3;
    double dx1, dx2, dx3;
    double alpha, beta, gamma;

    // toX1factorX2 is the weight of world x2 in grid x1; the delta is added after the three
    // products.
    double toX1factorX1, toX1factorX2, toX1factorX3, toX1delta;
    double toX2factorX1, toX2factorX2, toX2factorX3, toX2delta;
    double toX3factorX1, toX3factorX2, toX3factorX3, toX3delta;

    double fromX1factorX1, fromX1factorX2, fromX1factorX3, fromX1delta;
    double fromX2factorX1, fromX2factorX2, fromX2factorX3, fromX2delta;
    double fromX3factorX1, fromX3factorX2, fromX3factorX3, fromX3delta;

    // The transform methods read only this flag and do not consult the other one.
    bool active;
    bool transformation;
};
