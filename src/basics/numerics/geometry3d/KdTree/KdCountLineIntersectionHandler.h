/*
 * Answers whether a segment hits at least one triangle of a kd-tree. intersectLine() calls itself
 * down the tree: a slab test prunes boxes the line misses, inner nodes try child1 before child2,
 * and leaves run Kd::intersectLine() on their triangles.
 */
#pragma once

#include <algorithm>
#include <vector>

#include "basics/utilities/UbTuple.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdLineIntersectionHandler.h"
#include "numerics/geometry3d/KdTree/KdNode.h"
#include "numerics/geometry3d/KdTree/KdUtilities.h"

namespace Kd
{
/// Whether a segment crosses any triangle; stops at the first crossing.
template <typename T>
class CountLineIntersectionHandler final : public LineIntersectionHandler<T>
{
public:
    bool intersectLine(const UbTuple<T, T, T> &n1, const UbTuple<T, T, T> &n2, Node<T> &parent, Node<T> *&child1,
                       Node<T> *&child2) const override
    {
        const T p1[3] = { val<1>(n1), val<2>(n1), val<3>(n1) };
        const T p2[3] = { val<1>(n2), val<2>(n2), val<3>(n2) };
        const T lo[3] = { parent.getX1Minimum(), parent.getX2Minimum(), parent.getX3Minimum() };
        const T hi[3] = { parent.getX1Maximum(), parent.getX2Maximum(), parent.getX3Maximum() };

        // Line parameters at which each axis' slab is entered and left, 0 at n1 and 1 at n2. For
        // n1 = 4, n2 = 0 and a box from 1 to 3 they are (3-4)/-4 = 0.25 and (1-4)/-4 = 0.75.
        T tnear[3], tfar[3];
        for (int a = 0; a < 3; ++a) {
            const T d     = p2[a] - p1[a];
            const T nearB = p1[a] > p2[a] ? hi[a] : lo[a];
            const T farB  = p2[a] < p1[a] ? lo[a] : hi[a];
            tnear[a]      = (nearB - p1[a]) / d;
            tfar[a]       = (farB - p1[a]) / d;
        }
        const T tmin = std::max(tnear[2], std::max(tnear[1], tnear[0]));
        const T tmax = std::min(std::min(tfar[0], tfar[1]), tfar[2]) + 1e-11;
        // The parameters are not clipped to 0..1, so this prunes by the infinite line; the
        // segment's ends are checked per triangle.
        if (tmin > tmax) return false;

        if (child1 || child2) {
            if (child1 && this->intersectLine(n1, n2, *child1, child1->getChild1(), child1->getChild2())) return true;
            if (child2) return this->intersectLine(n1, n2, *child2, child2->getChild1(), child2->getChild2());
            return false;
        }

        if (!parent.getTriFaces()) return false;
        std::vector<GbTriFaceMesh3D::Vertex> &nodes = parent.getNodes();
        for (GbTriFaceMesh3D::TriFace &triFace : *parent.getTriFaces())
            if (Kd::intersectLine(n1, n2, triFace, nodes)) return true;
        return false;
    }
};
} // namespace Kd
