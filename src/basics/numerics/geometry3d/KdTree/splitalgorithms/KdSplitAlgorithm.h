#pragma once

#include <vector>

#include "basics/memory/MbSmartPtr.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdSplitCandidate.h"

namespace Kd
{
template <typename T>
class Node;

/// Strategy of the kd-tree build: where to split a node and how to hand its triangles down.
template <typename T>
class SplitAlgorithm
{
public:
    virtual ~SplitAlgorithm() = default;
    /// A not-valid candidate keeps the node a leaf.
    virtual SplitCandidate<T> findBestSplitCandidate(const int &level, const int &maxLevel, Node<T> &node) const = 0;
    /// Fills both lists and releases the node's list.
    virtual void distributeTriFaces(const SplitCandidate<T> &candidate,
                                    std::vector<GbTriFaceMesh3D::TriFace> &triFacesForChild1,
                                    std::vector<GbTriFaceMesh3D::TriFace> &triFacesForChild2, Node<T> &node) const = 0;
};
} // namespace Kd
