/*
 * Counts ray crossings by descending the tree from a given node. intersectRay() prunes with
 * hitsBox(), sums over the children and hands leaf triangles to checkIntersectionWithTriFaces(), a
 * Möller-Trumbore test. One mailbox is shared by the whole descent and must be empty at its start,
 * which Tree::intersectRay() sees to. A negative code ends the descent at once and replaces the
 * count.
 */
#pragma once

#include <cmath>
#include <vector>

#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdNode.h"
#include "numerics/geometry3d/KdTree/KdRay.h"
#include "numerics/geometry3d/KdTree/KdRayIntersectionHandler.h"
#include "numerics/geometry3d/KdTree/KdTriFaceKeySet.h"
#include "numerics/geometry3d/KdTree/KdUtilities.h"

namespace Kd
{
/// Counts the distinct triangles a ray crosses; ON_BOUNDARY when the origin lies on one,
/// INTERSECT_EDGE when an edge or vertex is hit (the count is then not reliable).
template <typename T>
class CountRayIntersectionHandler final : public RayIntersectionHandler<T>
{
public:
    int intersectRay(const Ray<T> &ray, Node<T> &parent, Node<T> *&child1, Node<T> *&child2,
                     TriFaceKeySet &mailbox) const override
    {
        if (!hitsBox(ray, parent)) return 0;

        if (!child1 && !child2) {
            if (!parent.getTriFaces()) return 0;
            return checkIntersectionWithTriFaces(ray, *parent.getTriFaces(), parent.getNodes(), mailbox);
        }

        int sum = 0;
        if (child1) {
            sum = this->intersectRay(ray, *child1, child1->getChild1(), child1->getChild2(), mailbox);
            // Added to a count, a negative code would turn into a plausible number, such as -1 + 3
            // = 2, so it is passed up untouched.
            if (sum < 0) return sum;
        }
        if (child2) {
            const int r = this->intersectRay(ray, *child2, child2->getChild1(), child2->getChild2(), mailbox);
            if (r < 0) return r;
            sum += r;
        }
        return sum;
    }

    int checkIntersectionWithTriFaces(const Ray<T> &ray, std::vector<GbTriFaceMesh3D::TriFace> &triFaces,
                                      std::vector<GbTriFaceMesh3D::Vertex> &nodes, TriFaceKeySet &mailbox) const
    {
        const T eps = 1e-11;
        int count   = 0;
        for (GbTriFaceMesh3D::TriFace &triFace : triFaces) {
            // A triangle straddling a split plane is stored in both subtrees. The mailbox skips
            // its second copy, or one crossing would count twice.
            if (!mailbox.insert(triFace.node1, triFace.node2, triFace.node3)) continue;

            const GbTriFaceMesh3D::Vertex &v1 = nodes[triFace.node1];
            const GbTriFaceMesh3D::Vertex &v2 = nodes[triFace.node2];
            const GbTriFaceMesh3D::Vertex &v3 = nodes[triFace.node3];

            const T e1x = T(v2.x) - v1.x, e1y = T(v2.y) - v1.y, e1z = T(v2.z) - v1.z;
            const T e2x = T(v3.x) - v1.x, e2y = T(v3.y) - v1.y, e2z = T(v3.z) - v1.z;
            // p = direction x e2
            const T px  = ray.directionX2 * e2z - ray.directionX3 * e2y;
            const T py  = ray.directionX3 * e2x - ray.directionX1 * e2z;
            const T pz  = ray.directionX1 * e2y - ray.directionX2 * e2x;
            const T det = e1x * px + e1y * py + e1z * pz;
            // The ray is parallel to the triangle's plane, or the triangle has no area.
            if (std::fabs(det) < eps) continue;
            const T invDet = T(1) / det;

            const T tx = ray.originX1 - v1.x, ty = ray.originX2 - v1.y, tz = ray.originX3 - v1.z;
            // u and v are the weights of v2 and v3 at the hit point, t the distance along the unit
            // direction. Origin (0.25, 0.25, -1), direction (0, 0, 1) and triangle (0,0,0),
            // (1,0,0), (0,1,0) give det = -1, u = v = 0.25 and t = 1: one crossing.
            const T u = (tx * px + ty * py + tz * pz) * invDet;
            if (u < -eps || u > 1.00000000001) continue;

            // q = t_vec x e1
            const T qx = ty * e1z - tz * e1y;
            const T qy = tz * e1x - tx * e1z;
            const T qz = tx * e1y - ty * e1x;
            const T v  = (ray.directionX1 * qx + ray.directionX2 * qy + ray.directionX3 * qz) * invDet;
            if (v < -eps || u + v > 1.00000000001) continue;

            const T t = (e2x * qx + e2y * qy + e2z * qz) * invDet;
            // Tested after u and v, so the origin lies on the triangle itself and not merely in
            // its plane.
            if (std::fabs(t) < eps) return Intersection::ON_BOUNDARY;
            // Hits behind the origin are dropped before the edge test, so an edge there does not
            // spoil the count.
            if (t < 0) continue;

            if (std::fabs(u) < eps || std::fabs(v) < eps || std::fabs(1 - u - v) < eps)
                return Intersection::INTERSECT_EDGE;
            ++count;
        }
        return count;
    }

private:
    static bool hitsBox(const Ray<T> &ray, const Node<T> &node)
    {
        const T bx[2] = { node.getX1Minimum(), node.getX1Maximum() };
        const T by[2] = { node.getX2Minimum(), node.getX2Maximum() };
        const T bz[2] = { node.getX3Minimum(), node.getX3Maximum() };

        // The sign picks the plane the ray meets first. Box 0 to 2, origin 5, direction -1: sign
        // is 1, entry (2-5)*-1 = 3, exit (0-5)*-1 = 5.
        const T txmin = (bx[ray.signX1] - ray.originX1) * ray.inv_directionX1;
        const T txmax = (bx[1 - ray.signX1] - ray.originX1) * ray.inv_directionX1;
        const T tymin = (by[ray.signX2] - ray.originX2) * ray.inv_directionX2;
        const T tymax = (by[1 - ray.signX2] - ray.originX2) * ray.inv_directionX2;
        if (tymin > txmax || txmin > tymax) return false;
        const T tmin = tymin > txmin ? tymin : txmin;

        const T tzmax = (bz[1 - ray.signX3] - ray.originX3) * ray.inv_directionX3;
        if (tmin > tzmax) return false;
        const T tzmin  = (bz[ray.signX3] - ray.originX3) * ray.inv_directionX3;
        const T txyMax = txmax < tymax ? txmax : tymax;
        if (tzmin > txyMax) return false;

        const T tmax = tzmax < txyMax ? tzmax : txyMax;
        // A negative exit parameter means the box lies behind the origin; the tolerance keeps a
        // box whose face holds the origin.
        return tmax >= -1e-11;
    }
};
} // namespace Kd
