#pragma once

#include "numerics/geometry3d/KdTree/KdRay.h"
#include "numerics/geometry3d/KdTree/KdTriFaceKeySet.h"

namespace Kd
{
template <typename T>
class Node;

/// Walk of a ray through the tree from a given node.
template <typename T>
class RayIntersectionHandler
{
public:
    virtual ~RayIntersectionHandler()                      = default;
    virtual int intersectRay(const Ray<T> &ray, Node<T> &parent, Node<T> *&child1, Node<T> *&child2,
                             TriFaceKeySet &mailbox) const = 0;
};
} // namespace Kd
