/*
 * Chooses split planes by estimated query cost and shares a node's triangles out across the chosen
 * plane. For each axis findBestSplitCandidate() collects the triangles' ends as events, sweeps
 * them in ascending order to count the triangles on either side, and lets calcSAH() price each
 * plane. The cheapest candidate then goes to distributeTriFaces(), which relies on its position
 * and on the np flags set during pricing. The class holds no state of its own.
 */
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdNode.h"
#include "numerics/geometry3d/KdTree/KdSplitCandidate.h"
#include "numerics/geometry3d/KdTree/KdSplitCandidateManager.h"
#include "numerics/geometry3d/KdTree/KdUtilities.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSplitAlgorithm.h"

namespace Kd
{
/// Surface-area heuristic: traversal cost 3, triangle test cost 4.
template <typename T>
class SAHSplit final : public SplitAlgorithm<T>
{
public:
    SplitCandidate<T> findBestSplitCandidate(const int &level, const int &maxLevel, Node<T> &node) const override
    {
        if (!node.getTriFaces()) throw UbException(UB_EXARGS, "triFace NULL pointer");

        const int N = static_cast<int>(node.getTriFaces()->size());
        // The default candidate is not valid, which tells Node::buildTree() to keep a leaf.
        if (N < 2 || level >= maxLevel) return SplitCandidate<T>();

        T bestCost = std::numeric_limits<T>::max();
        SplitCandidate<T> best;
        std::vector<T> projection;

        for (int axis = 0; axis < 3; ++axis) {
            SplitCandidateManager<T> manager;
            findPossibleSplitCandidates(axis, node, manager, projection);

            std::vector<SplitCandidate<T>> &sc = manager.splitCandidates;
            for (std::size_t i = 0; i < sc.size(); ++i) {
                if (i == 0) {
                    // Triangles reaching in from below the node are on the left of even the lowest
                    // plane.
                    sc[i].nl = manager.objects_starting_outside_left + manager.objects_fully_outside_node;
                    sc[i].nr = N - sc[i].ending - sc[i].np;
                } else {
                    // What started or lay flat at the previous plane is now on the left; what ends
                    // or lies flat at this one leaves the right. Ranges 0 to 1 and 2 to 3 give
                    // nl/nr of 0/2, 1/1, 1/1 and 2/0 at the planes 0, 1, 2 and 3.
                    sc[i].nl = sc[i - 1].nl + sc[i - 1].starting + sc[i - 1].np;
                    sc[i].nr = sc[i - 1].nr - sc[i].ending - sc[i].np;
                }
                calcSAH(sc[i], node);
                // Ties keep the earlier candidate. A node with no surface yields a cost that is
                // not finite, which fails this test, so it stays a leaf.
                if (sc[i].Cn < bestCost) {
                    bestCost = sc[i].Cn;
                    best     = sc[i];
                }
            }
        }

        // A leaf costs 4 per triangle. In a 3x1x1 box with two triangles ranging 0 to 1 and 2 to 3
        // on the long axis, the plane at 1 costs 3 + 4 * (6/14 + 10/14) = 7.57 against 8, so the
        // split pays off.
        if (best.isValid && best.Cn >= 4.0 * N) return SplitCandidate<T>();
        return best;
    }

    void distributeTriFaces(const SplitCandidate<T> &candidate,
                            std::vector<GbTriFaceMesh3D::TriFace> &triFacesForChild1,
                            std::vector<GbTriFaceMesh3D::TriFace> &triFacesForChild2, Node<T> &node) const override
    {
        if (!node.getTriFaces()) throw UbException(UB_EXARGS, "null pointer at triface list");

        std::vector<GbTriFaceMesh3D::TriFace> &srcTriFaces = *node.getTriFaces();
        std::vector<GbTriFaceMesh3D::Vertex> &srcNodes     = node.getNodes();
        std::vector<T> projection;
        const T p = candidate.position;

        for (GbTriFaceMesh3D::TriFace &triFace : srcTriFaces) {
            project2Axis(triFace, srcNodes, candidate.axis, projection);
            const T &min = projection[0];
            const T &max = projection[2];
            if (std::fabs(max - min) < 1e-11) { // planar to the axis
                // For a triangle in the split plane, the flags from calcSAH() name the cheaper
                // side.
                if (std::fabs(min - p) < 1e-11) {
                    if (candidate.np_left)
                        triFacesForChild1.push_back(triFace);
                    else if (candidate.np_right)
                        triFacesForChild2.push_back(triFace);
                } else if (min < p - 1e-11)
                    triFacesForChild1.push_back(triFace);
                else
                    triFacesForChild2.push_back(triFace);
            } else {
                // Touching the plane does not count as crossing. With p = 5, a range of 2 to 5
                // goes to child 1 and 5 to 8 to child 2, while 3 to 7 is copied to both.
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
        // Must stay last, since srcTriFaces refers into the list dropped here.
        node.deleteTriFaces();
    }

    void findPossibleSplitCandidates(const int &axis, Node<T> &node, SplitCandidateManager<T> &manager) const
    {
        std::vector<T> projection;
        findPossibleSplitCandidates(axis, node, manager, projection);
    }

    void calcSAH(SplitCandidate<T> &candidate, Node<T> &node) const
    {
        const T dx = std::fabs(node.getX1Maximum() - node.getX1Minimum());
        const T dy = std::fabs(node.getX2Maximum() - node.getX2Minimum());
        const T dz = std::fabs(node.getX3Maximum() - node.getX3Minimum());

        T axisMin = node.getX1Minimum(), extent = dx;
        if (candidate.axis == Axis::Y) {
            axisMin = node.getX2Minimum();
            extent  = dy;
        } else if (candidate.axis == Axis::Z) {
            axisMin = node.getX3Minimum();
            extent  = dz;
        }
        const T wBelow = std::fabs(candidate.position - axisMin);
        const T wAbove = std::fabs(extent - wBelow);

        // A child's surface relative to SA estimates the chance that a ray through the node also
        // enters that child.
        const T SA = area(dx, dy, dz);
        T SA_below = 0, SA_above = 0;
        if (candidate.axis == Axis::X) {
            SA_below = area(wBelow, dy, dz);
            SA_above = area(wAbove, dy, dz);
        } else if (candidate.axis == Axis::Y) {
            SA_below = area(dx, wBelow, dz);
            SA_above = area(dx, wAbove, dz);
        } else {
            SA_below = area(dx, dy, wBelow);
            SA_above = area(dx, dy, wAbove);
        }

        const T nb = candidate.nl, na = candidate.nr, np = candidate.np;
        if (candidate.np == 0) {
            candidate.Cn = 3.0 + 4.0 * (SA_below * nb / SA + SA_above * na / SA);
            return;
        }
        // Prices the flat triangles on either side and keeps the cheaper one; equal prices put
        // them above.
        const T cBelow = 3.0 + 4.0 * ((nb + np) * SA_below / SA + na * SA_above / SA);
        const T cAbove = 3.0 + 4.0 * (nb * SA_below / SA + (na + np) * SA_above / SA);
        if (cAbove > cBelow) {
            candidate.Cn      = cBelow;
            candidate.np_left = true;
        } else {
            candidate.Cn       = cAbove;
            candidate.np_right = true;
        }
    }

private:
    static T area(const T &dx, const T &dy, const T &dz) { return 2.0 * (dx * dy + dx * dz + dy * dz); }

    void findPossibleSplitCandidates(const int &axis, Node<T> &node, SplitCandidateManager<T> &manager,
                                     std::vector<T> &projection) const
    {
        if (!node.getTriFaces()) throw UbException(UB_EXARGS, "null pointer");

        std::vector<GbTriFaceMesh3D::TriFace> &srcTriFaces = *node.getTriFaces();
        std::vector<GbTriFaceMesh3D::Vertex> &srcNodes     = node.getNodes();

        T lo = node.getX1Minimum(), hi = node.getX1Maximum();
        if (axis == Axis::Y) {
            lo = node.getX2Minimum();
            hi = node.getX2Maximum();
        } else if (axis == Axis::Z) {
            lo = node.getX3Minimum();
            hi = node.getX3Maximum();
        }
        // Widened a little so that rounding does not push triangles ending on the node's faces
        // outside.
        const T L = lo - 1e-11;
        const T U = hi + 1e-11;

        for (GbTriFaceMesh3D::TriFace &triFace : srcTriFaces) {
            project2Axis(triFace, srcNodes, axis, projection);
            const T min = projection[0];
            const T max = projection[2];
            // In a node from 0 to 10, a triangle from -2 to 4 gives just an end event at 4, and
            // one from 6 to 12 just a start event at 6, so no plane beyond the node is proposed.
            if (min >= L && max <= U) {
                if (std::fabs(min - max) < 1e-11)
                    manager.add(min, axis, 0, 0, 1);
                else {
                    manager.add(min, axis, 1, 0, 0);
                    manager.add(max, axis, 0, 1, 0);
                }
            } else if (min < L && max >= L && max <= U) {
                manager.add(max, axis, 0, 1, 0);
                manager.objects_starting_outside_left++;
            } else if (min >= L && min <= U && max > U) {
                manager.add(min, axis, 1, 0, 0);
            } else if (min < L && max > U) {
                // Without an event, such a triangle counts on both sides of each plane: it is
                // seeded into nl and not taken off nr.
                manager.objects_fully_outside_node++;
            }
        }
        manager.createSortedArray();
    }
};
} // namespace Kd
