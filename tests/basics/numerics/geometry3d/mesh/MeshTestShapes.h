/*
 * Builds closed triangle surfaces together with an inside answer that does not come from the mesh,
 * so a mesh query can be compared with a known result. A shape fills node and triangle lists in
 * triangulate(), decides inside() from its own geometry, and reports through planeDistance() how
 * near a point is to the planes where rounding could flip the answer. makeMesh() allocates the two
 * lists, lets the shape fill them and passes them to a new GbTriFaceMesh3D. The cell shape repeats
 * nodes per triangle, while the sphere shares them by index, which is why the two overloads pass
 * different last arguments.
 */
#pragma once

// Closed test meshes with their exact inside tests.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/geometry3d/GbTriFaceMesh3D.h"

namespace meshtest
{
using Vertex  = GbTriFaceMesh3D::Vertex;
using TriFace = GbTriFaceMesh3D::TriFace;

/// Outward-oriented surface of a union of unit cells (scaled by h, shifted by origin);
/// each cell face split into n x n squares of two triangles. Vertices are repeated per triangle.
struct CellShape {
    // Integer lower corners of the cells. A cell must be listed once: occupied() would not mind a
    // duplicate, but triangulate() would emit its faces twice.
    std::vector<std::array<int, 3>> cells;
    double h{ 1.0 };
    std::array<double, 3> origin{ { 0.0, 0.0, 0.0 } };

    bool occupied(int i, int j, int k) const
    {
        for (const auto &c : cells)
            if (c[0] == i && c[1] == j && c[2] == k) return true;
        return false;
    }

    bool inside(double x, double y, double z) const
    {
        // Converts to cell units, in which cell (i, j, k) covers i to i + 1 on its axis. With h =
        // 1.3 and origin 0.2, x = 0.85 becomes 0.5 and falls in cell 0. h must be positive.
        const double p[3] = { (x - origin[0]) / h, (y - origin[1]) / h, (z - origin[2]) / h };
        // floor is needed because a bare cast truncates towards zero: -0.3 would land in cell 0,
        // and points just below the lower faces would count as inside.
        return occupied(static_cast<int>(std::floor(p[0])), static_cast<int>(std::floor(p[1])),
                        static_cast<int>(std::floor(p[2])));
    }

    /// Distance to the nearest cell plane (a lower bound of the distance to the surface).
    double planeDistance(double x, double y, double z) const
    {
        const double p[3] = { x, y, z };
        double d          = 1e300;
        for (int a = 0; a < 3; ++a) {
            const double t = (p[a] - origin[a]) / h;
            // The offset to the nearest integer plane, scaled back to a length: with h = 0.75, t =
            // 1.2 gives 0.2 * 0.75 = 0.15. Planes between two occupied cells count too, so the
            // result can be smaller than the distance to the surface but not larger.
            d              = std::min(d, std::fabs(t - std::round(t)) * h);
        }
        return d;
    }

    void triangulate(int n, std::vector<Vertex> &nodes, std::vector<TriFace> &tris) const
    {
        for (const auto &c : cells) {
            for (int a = 0; a < 3; ++a) {
                for (int s = -1; s <= 1; s += 2) {
                    int nb[3] = { c[0], c[1], c[2] };
                    nb[a] += s;
                    // A face shared by two occupied cells lies inside the solid and would be an
                    // inner wall. The L of three cells has 18 cell faces, of which 4 are dropped,
                    // leaving 14.
                    if (occupied(nb[0], nb[1], nb[2])) continue;
                    // Cyclic choice, so that u cross v points along +a; a = 1 gives u = 2 and v =
                    // 0. The winding of the triangles rests on this.
                    const int u = (a + 1) % 3, v = (a + 2) % 3;
                    double o[3] = { double(c[0]), double(c[1]), double(c[2]) };
                    // The cell's corner already lies on the low face; the high face is one cell
                    // further along a.
                    if (s > 0) o[a] += 1.0;
                    for (int iu = 0; iu < n; ++iu)
                        for (int iv = 0; iv < n; ++iv) {
                            auto corner = [&](int du, int dv) {
                                double p[3] = { o[0], o[1], o[2] };
                                // The integers are added before the division, so neighbouring
                                // squares compute a shared corner from the same numbers (iu = 0,
                                // du = 1 and iu = 1, du = 0) and get identical floats.
                                p[u] += double(iu + du) / n;
                                p[v] += double(iv + dv) / n;
                                return Vertex(float(origin[0] + h * p[0]), float(origin[1] + h * p[1]),
                                              float(origin[2] + h * p[2]));
                            };
                            Vertex p00 = corner(0, 0), p10 = corner(1, 0), p11 = corner(1, 1), p01 = corner(0, 1);
                            if (s < 0) { // mirror the orientation: swap the roles of u and v
                                std::swap(p10, p01);
                            }
                            // Both triangles share the diagonal p00-p11. The swap above leaves
                            // that diagonal in place and only reverses the winding.
                            addTri(nodes, tris, p00, p10, p11);
                            addTri(nodes, tris, p00, p11, p01);
                        }
                }
            }
        }
    }

    static void addTri(std::vector<Vertex> &nodes, std::vector<TriFace> &tris, const Vertex &a, const Vertex &b,
                       const Vertex &c)
    {
        // Taken before the pushes, so it is the index of a: with 6 nodes present the new triangle
        // is (6, 7, 8). Nodes may therefore already be in the list.
        const int k = static_cast<int>(nodes.size());
        nodes.push_back(a);
        nodes.push_back(b);
        nodes.push_back(c);
        tris.emplace_back(k, k + 1, k + 2);
    }
};

// The single cell at index 0 spans origin to origin + h on each axis.
inline CellShape unitCube(double h = 1.0, std::array<double, 3> origin = { { 0.0, 0.0, 0.0 } })
{
    CellShape s;
    s.cells  = { { { 0, 0, 0 } } };
    s.h      = h;
    s.origin = origin;
    return s;
}

/// L-shaped cross-section in x1-x2 (three of four cells), extruded over one cell in x3.
inline CellShape lPrism()
{
    CellShape s;
    s.cells  = { { { 0, 0, 0 } }, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
    s.h      = 0.75;
    // With h = 0.75 the solid spans -0.3 to 1.2 in x1, 0.2 to 1.7 in x2 and 0.1 to 0.85 in x3;
    // cell (1, 1, 0) is the notch.
    s.origin = { { -0.3, 0.2, 0.1 } };
    return s;
}

/// Icosahedron subdivided `levels` times, vertices on the sphere of radius r about c.
struct IcoSphere {
    std::array<double, 3> c{ { 0.0, 0.0, 0.0 } };
    double r{ 1.0 };
    // During construction these lie on the unit sphere about zero, as mid() requires; they are
    // scaled and shifted only at the end.
    std::vector<std::array<double, 3>> v;
    std::vector<std::array<int, 3>> f;

    IcoSphere(int levels, double radius, std::array<double, 3> centre) : c(centre), r(radius)
    {
        // The golden ratio: with it the twelve corners below have equal edges of length 2 before
        // they are normalised.
        const double t = (1.0 + std::sqrt(5.0)) / 2.0;
        v              = { { { -1, t, 0 } }, { { 1, t, 0 } }, { { -1, -t, 0 } }, { { 1, -t, 0 } },
                           { { 0, -1, t } }, { { 0, 1, t } }, { { 0, -1, -t } }, { { 0, 1, -t } },
                           { { t, 0, -1 } }, { { t, 0, 1 } }, { { -t, 0, -1 } }, { { -t, 0, 1 } } };
        for (auto &p : v) normalise(p);
        f = { { { 0, 11, 5 } }, { { 0, 5, 1 } },  { { 0, 1, 7 } },   { { 0, 7, 10 } }, { { 0, 10, 11 } },
              { { 1, 5, 9 } },  { { 5, 11, 4 } }, { { 11, 10, 2 } }, { { 10, 7, 6 } }, { { 7, 1, 8 } },
              { { 3, 9, 4 } },  { { 3, 4, 2 } },  { { 3, 2, 6 } },   { { 3, 6, 8 } },  { { 3, 8, 9 } },
              { { 4, 9, 5 } },  { { 2, 4, 11 } }, { { 6, 2, 10 } },  { { 8, 6, 7 } },  { { 9, 8, 1 } } };
        for (int l = 0; l < levels; ++l) {
            std::vector<std::array<int, 3>> nf;
            for (const auto &tri : f) {
                // An edge is visited once from each of its two triangles, and mid() returns the
                // same index both times, so the surface stays closed. Only indices are kept,
                // because mid() may reallocate v.
                const int a = mid(tri[0], tri[1]), b = mid(tri[1], tri[2]), cc = mid(tri[2], tri[0]);
                nf.push_back({ { tri[0], a, cc } });
                nf.push_back({ { tri[1], b, a } });
                nf.push_back({ { tri[2], cc, b } });
                // The middle triangle. All four parts keep the parent's winding, and a level
                // multiplies the faces by four: 20, 80, 320.
                nf.push_back({ { a, b, cc } });
            }
            f.swap(nf);
        }
        // Must follow the subdivision, since mid() projects onto the unit sphere about zero.
        for (auto &p : v)
            for (int i = 0; i < 3; ++i) p[i] = c[i] + r * p[i];
        // outward orientation
        for (auto &tri : f) {
            const auto n  = normal(tri);
            const auto &p = v[tri[0]];
            // The vector from the centre to a face's corner has a positive component along an
            // outward normal. planeDistance() reads its sign from this orientation.
            if (n[0] * (p[0] - c[0]) + n[1] * (p[1] - c[1]) + n[2] * (p[2] - c[2]) < 0) std::swap(tri[1], tri[2]);
        }
    }

    std::array<double, 3> normal(const std::array<int, 3> &tri) const
    {
        // Cross product of the edges from the first corner, divided by its length; a triangle
        // without area would divide by zero.
        const auto &a = v[tri[0]], &b = v[tri[1]], &d = v[tri[2]];
        const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        const double wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
        std::array<double, 3> n{ { uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx } };
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (auto &x : n) x /= l;
        return n;
    }

    /// Signed distance to the nearest face plane: negative inside (convex polyhedron).
    double planeDistance(double x, double y, double z) const
    {
        double maxSigned = -1e300, minAbs = 1e300;
        for (const auto &tri : f) {
            // planes of the float vertices the mesh stores
            const auto n   = normal(tri);
            const auto &p  = v[tri[0]];
            const double d = n[0] * (x - float(p[0])) + n[1] * (y - float(p[1])) + n[2] * (z - float(p[2]));
            maxSigned      = std::max(maxSigned, d);
            minAbs         = std::min(minAbs, std::fabs(d));
        }
        // Inside, all signed distances are negative and the largest belongs to the nearest plane.
        // One positive value is enough for outside, and then the smallest magnitude is returned:
        // -0.5, -0.1 and 0.2 give 0.1.
        return maxSigned < 0 ? maxSigned : minAbs;
    }
    bool inside(double x, double y, double z) const { return planeDistance(x, y, z) < 0; }

    void triangulate(std::vector<Vertex> &nodes, std::vector<TriFace> &tris) const
    {
        // The triangle indices are written without an offset, so nodes must be empty on entry.
        for (const auto &p : v) nodes.emplace_back(float(p[0]), float(p[1]), float(p[2]));
        for (const auto &tri : f) tris.emplace_back(tri[0], tri[1], tri[2]);
    }

private:
    static void normalise(std::array<double, 3> &p)
    {
        const double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (auto &x : p) x /= l;
    }
    int mid(int a, int b)
    {
        // The chord's midpoint lies below the sphere, so it is pushed out to radius 1 before the
        // search for an existing vertex.
        std::array<double, 3> m{ { (v[a][0] + v[b][0]) / 2, (v[a][1] + v[b][1]) / 2, (v[a][2] + v[b][2]) / 2 } };
        normalise(m);
        for (std::size_t i = 0; i < v.size(); ++i)
            if (std::fabs(v[i][0] - m[0]) < 1e-12 && std::fabs(v[i][1] - m[1]) < 1e-12 &&
                std::fabs(v[i][2] - m[2]) < 1e-12)
                return static_cast<int>(i);
        v.push_back(m);
        return static_cast<int>(v.size()) - 1;
    }
};

/// A new mesh (merged) from the cell shape.
inline GbTriFaceMesh3D *makeMesh(const CellShape &s, int n,
                                 GbTriFaceMesh3D::KDTREE_SPLITAGORITHM alg = GbTriFaceMesh3D::KDTREE_SAH)
{
    auto *nodes = new std::vector<Vertex>;
    auto *tris  = new std::vector<TriFace>;
    s.triangulate(n, *nodes, *tris);
    // The lists are handed over as raw pointers, and the new mesh belongs to the caller.
    return new GbTriFaceMesh3D("cells", nodes, tris, alg, true);
}

inline GbTriFaceMesh3D *makeMesh(const IcoSphere &s,
                                 GbTriFaceMesh3D::KDTREE_SPLITAGORITHM alg = GbTriFaceMesh3D::KDTREE_SAH)
{
    auto *nodes = new std::vector<Vertex>;
    auto *tris  = new std::vector<TriFace>;
    s.triangulate(*nodes, *tris);
    return new GbTriFaceMesh3D("icosphere", nodes, tris, alg, false);
}
} // namespace meshtest
