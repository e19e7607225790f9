/*
 * Maps points between world coordinates and a shifted, scaled and rotated grid. The constructors
 * all go through setTransformationValues, which turns origin, spacings and three angles into two
 * ready-made sets of factors, one per direction. Those factors are derived from the stored
 * parameters, so the parameters must not be changed without computing the factors again.
 */
#include "numerics/geometry3d/CoordinateTransformation3D.h"

#include <cmath>
#include <sstream>
#include <type_traits>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbMath.h"

// A virtual function or a member such as std::string would stop the build here, since a byte copy
// could then no longer reproduce the object.
static_assert(std::is_trivially_copyable<CoordinateTransformation3D>::value,
              "checkpoints copy the transformation byte for byte");
static_assert(std::is_standard_layout<CoordinateTransformation3D>::value,
              "checkpoints copy the transformation byte for byte");

// Zero origin, unit spacings and zero angles give the identity mapping, which still counts as an
// active transformation.
CoordinateTransformation3D::CoordinateTransformation3D()
{
    setTransformationValues(0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
}

CoordinateTransformation3D::CoordinateTransformation3D(const double &ox1, const double &ox2, const double &ox3,
                                                       const double &d1, const double &d2, const double &d3)
{
    setTransformationValues(ox1, ox2, ox3, d1, d2, d3, 0.0, 0.0, 0.0);
}

CoordinateTransformation3D::CoordinateTransformation3D(const double &ox1, const double &ox2, const double &ox3,
                                                       const double &d1, const double &d2, const double &d3,
                                                       const double &a, const double &b, const double &g)
{
    setTransformationValues(ox1, ox2, ox3, d1, d2, d3, a, b, g);
}

// Recomputes the factors from the parameters of t instead of copying them. t is dereferenced at
// once and must not be null. The new object starts out active.
CoordinateTransformation3D::CoordinateTransformation3D(CoordinateTransformation3D *t)
{
    setTransformationValues(t->originX1, t->originX2, t->originX3, t->dx1, t->dx2, t->dx3, t->alpha, t->beta, t->gamma);
}

void CoordinateTransformation3D::setTransformationValues(const double &ox1, const double &ox2, const double &ox3,
                                                         const double &d1, const double &d2, const double &d3,
                                                         const double &angleAlpha, const double &angleBeta,
                                                         const double &angleGamma)
{
    // The spacings are divisors further down. Negative ones pass and mirror the axis. The test
    // comes before any member is assigned, so a throw leaves an existing object as it was.
    if (std::fabs(d1) < 1.E-11 || std::fabs(d2) < 1.E-11 || std::fabs(d3) < 1.E-11)
        throw UbException(UB_EXARGS, "error: at least one delta==0.0");

    // copies first: the arguments may alias the members
    const double o[3] = { ox1, ox2, ox3 };
    const double d[3] = { d1, d2, d3 };
    const double a = angleAlpha, b = angleBeta, g = angleGamma;

    originX1 = o[0];
    originX2 = o[1];
    originX3 = o[2];
    dx1      = d[0];
    dx2      = d[1];
    dx3      = d[2];
    alpha    = a;
    beta     = b;
    gamma    = g;

    // The angles are given in degrees, while the cosine and sine functions need radians.
    const double toRad = UbMath::PI / 180.0;
    const double ca = std::cos(a * toRad), sa = std::sin(a * toRad);
    const double cb = std::cos(b * toRad), sb = std::sin(b * toRad);
    const double cg = std::cos(g * toRad), sg = std::sin(g * toRad);

    // R = Rx(gamma) * Ry(beta) * Rz(alpha)
    const double rz[3][3] = { { ca, -sa, 0.0 }, { sa, ca, 0.0 }, { 0.0, 0.0, 1.0 } };
    const double ry[3][3] = { { cb, 0.0, sb }, { 0.0, 1.0, 0.0 }, { -sb, 0.0, cb } };
    const double rx[3][3] = { { 1.0, 0.0, 0.0 }, { 0.0, cg, -sg }, { 0.0, sg, cg } };
    double ryz[3][3], r[3][3];
    // Multiplies from the right, first Ry * Rz and then Rx times that, so a point is turned by
    // alpha first, then beta, then gamma. Rotations don't commute, so swapping the factors changes
    // the result.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ryz[i][j] = 0.0;
            for (int k = 0; k < 3; ++k) ryz[i][j] += ry[i][k] * rz[k][j];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = 0.0;
            for (int k = 0; k < 3; ++k) r[i][j] += rx[i][k] * ryz[k][j];
        }

    // forward: grid = R * D^-1 * (world - origin)
    double to[3][4], from[3][4];
    // Folds the shift into a constant fourth column. With origin 1, spacing 2 and no rotation, the
    // first row has factor 0.5 and constant -0.5, so world 3 becomes grid 1.
    for (int i = 0; i < 3; ++i) {
        to[i][3] = 0.0;
        for (int j = 0; j < 3; ++j) {
            to[i][j] = r[i][j] / d[j];
            to[i][3] -= r[i][j] * o[j] / d[j];
        }
    }
    // backward: world = D * R^T * grid + origin
    for (int i = 0; i < 3; ++i) {
        // The inverse of a rotation is its transpose, hence r[j][i], and no matrix has to be
        // inverted. In the example above, grid 1 goes back to 2 * 1 + 1 = 3.
        for (int j = 0; j < 3; ++j) from[i][j] = d[i] * r[j][i];
        from[i][3] = o[i];
    }

    toX1factorX1 = to[0][0], toX1factorX2 = to[0][1], toX1factorX3 = to[0][2], toX1delta = to[0][3];
    toX2factorX1 = to[1][0], toX2factorX2 = to[1][1], toX2factorX3 = to[1][2], toX2delta = to[1][3];
    toX3factorX1 = to[2][0], toX3factorX2 = to[2][1], toX3factorX3 = to[2][2], toX3delta = to[2][3];

    fromX1factorX1 = from[0][0], fromX1factorX2 = from[0][1], fromX1factorX3 = from[0][2], fromX1delta = from[0][3];
    fromX2factorX1 = from[1][0], fromX2factorX2 = from[1][1], fromX2factorX3 = from[1][2], fromX2delta = from[1][3];
    fromX3factorX1 = from[2][0], fromX3factorX2 = from[2][1], fromX3factorX3 = from[2][2], fromX3delta = from[2][3];

    active         = true;
    transformation = true;
}

void CoordinateTransformation3D::setActive(const bool &value)
{
    // The request is ignored while no transformation has been set up; setTransformationValues sets
    // that flag as its last step.
    if (transformation) active = value;
}

// The labels a, b and c stand for the origin here, not for the angles, which are left out along
// with the factors and the active flag.
std::string CoordinateTransformation3D::toString() const
{
    std::stringstream ss;
    ss << " CoordinateTransformation3D" << std::endl;
    ss << " ,a=" << originX1 << ", b=" << originX2 << ", c=" << originX3 << std::endl;
    ss << " , dx1=" << dx1 << ", dx2=" << dx2 << ", dx3=" << dx3 << std::endl;
    return ss.str();
}
