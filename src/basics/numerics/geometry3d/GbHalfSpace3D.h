#pragma once

class GbPoint3D;
class GbTriangle3D;

/// A plane normal . p = d that divides space; the normal points to the positive side.
/// Plain value type: the constructors copy the coordinates they need.
class GbHalfSpace3D final
{
public:
    /// Normal (P1 - P0) x (P2 - P0) of the triangle's corners, normalised.
    explicit GbHalfSpace3D(GbTriangle3D *triangle);
    /// The same with three points.
    GbHalfSpace3D(GbPoint3D *point1, GbPoint3D *point2, GbPoint3D *point3);
    /// The plane through both points parallel to the x3 axis.
    GbHalfSpace3D(GbPoint3D *point1, GbPoint3D *point2);
    /// Three points P0, P1, P2; the normal is divided by its length without a check.
    GbHalfSpace3D(const double &p1x, const double &p1y, const double &p1z, const double &p2x, const double &p2y,
                  const double &p2z, const double &p3x, const double &p3y, const double &p3z);
    /// A point and a normal that is used unchanged.
    GbHalfSpace3D(const double &p1x, const double &p1y, const double &p1z, const double &nx, const double &ny,
                  const double &nz);

    double normalX1{ 0.0 };
    double normalX2{ 0.0 };
    double normalX3{ 0.0 };
    double d{ 0.0 };

private:
    void init(const double &p0x, const double &p0y, const double &p0z, double nx, double ny, double nz, bool normalise);
};
