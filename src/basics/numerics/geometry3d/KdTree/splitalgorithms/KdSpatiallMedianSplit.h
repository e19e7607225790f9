/*
 * Splits a kd-tree node at the middle of its longest side and sorts its triangles into the two
 * halves. The search returns either a default candidate, which ends the subdivision, or an axis
 * with a position. The distribution then compares each triangle's extent on that axis with the
 * position and empties the node. Both steps need the node's triangle list, so the search has to
 * come before the distribution, which releases that list.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdNode.h"
#include "numerics/geometry3d/KdTree/KdSplitCandidate.h"
#include "numerics/geometry3d/KdTree/KdUtilities.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSplitAlgorithm.h"

namespace Kd
{
/// Halves the longest extent of a node of at least 25 triangles, without cost test.
template <typename T>
class SpatialMedianSplit final : public SplitAlgorithm<T>
{
public:
    SplitCandidate<T> findBestSplitCandidate(const int &level, const int &maxLevel, Node<T> &node) const override
    {
        if (!node.getTriFaces()) throw UbException(UB_EXARGS, "null pointer");
        // 24 triangles, or a level equal to maxLevel, already stop the split.
        if (node.getTriFaces()->size() <= 24 || level >= maxLevel) return SplitCandidate<T>();

        const T dx = std::fabs(node.getX1Maximum() - node.getX1Minimum());
        const T dy = std::fabs(node.getX2Maximum() - node.getX2Minimum());
        const T dz = std::fabs(node.getX3Maximum() - node.getX3Minimum());
        const T m  = std::max(dz, std::max(dy, dx));

        // On equal extents X wins over Y and Y over Z. Extents 4, 2, 1 with an X1 minimum of 10
        // give a plane at x1 = 12.
        if (std::fabs(dx - m) < 1e-11) return SplitCandidate<T>(Axis::X, node.getX1Minimum() + 0.5 * dx, 0, 0, 0);
        // X is ruled out here, so comparing Y with Z is enough.
        if (std::fabs(dy - std::max(dz, dy)) < 1e-11)
            return SplitCandidate<T>(Axis::Y, node.getX2Minimum() + 0.5 * dy, 0, 0, 0);
        return SplitCandidate<T>(Axis::Z, node.getX3Minimum() + 0.5 * dz, 0, 0, 0);
    }

    void distributeTriFaces(const SplitCandidate<T> &candidate,
                            std::vector<GbTriFaceMesh3D::TriFace> &triFacesForChild1,
                            std::vector<GbTriFaceMesh3D::TriFace> &triFacesForChild2, Node<T> &node) const override
    {
        if (!node.getTriFaces()) throw UbException(UB_EXARGS, "null pointer");

        std::vector<GbTriFaceMesh3D::TriFace> &srcTriFaces = *node.getTriFaces();
        std::vector<GbTriFaceMesh3D::Vertex> &srcNodes     = node.getNodes();
        std::vector<T> projection;
        const T p = candidate.position;

        for (GbTriFaceMesh3D::TriFace &triFace : srcTriFaces) {
            project2Axis(triFace, srcNodes, candidate.axis, projection);
            // Index 0 is taken as the smallest and index 2 as the largest coordinate, so the
            // projection must arrive sorted.
            const T &min = projection[0];
            const T &max = projection[2];
            // A triangle flat on this axis needs its own case: lying in the plane it goes to both
            // children, while the test for extended triangles would give it to the first alone.
            if (std::fabs(max - min) < 1e-11) {
                if (std::fabs(min - p) < 1e-11) {
                    triFacesForChild1.push_back(triFace);
                    triFacesForChild2.push_back(triFace);
                } else if (min < p - 1e-11)
                    triFacesForChild1.push_back(triFace);
                else if (min > p + 1e-11)
                    triFacesForChild2.push_back(triFace);
            } else {
                // With the plane at 2, an extent of 1..2 goes to child 1, 2..3 to child 2 and 1..3
                // to both, so the child lists together can be longer than the source.
                if (max <= p + 1e-11)
                    triFacesForChild1.push_back(triFace);
                else if (min >= p - 1e-11)
                    triFacesForChild2.push_back(triFace);
                else {
                    triFacesForChild1.push_back(triFace);
                    triFacesForChild2.push_back(triFace);
                }
            }
        }
        // Must stay last, because srcTriFaces refers to the list released here.
        node.deleteTriFaces();
    }
};
} // namespace Kd
