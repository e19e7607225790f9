#pragma once

#include "basics/utilities/UbTuple.h"

namespace Kd
{
template <typename T>
class Node;

/// Walk of a segment through the tree from a given node.
template <typename T>
class LineIntersectionHandler
{
public:
    virtual ~LineIntersectionHandler()                                   = default;
    virtual bool intersectLine(const UbTuple<T, T, T> &n1, const UbTuple<T, T, T> &n2, Node<T> &parent,
                               Node<T> *&child1, Node<T> *&child2) const = 0;
};
} // namespace Kd
