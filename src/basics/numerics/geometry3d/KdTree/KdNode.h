/*
 * Forms a binary tree of axis-aligned boxes over mesh triangles. buildTree() asks the split
 * algorithm for a plane, lets it share the triangles out to two new lists and recurses into the
 * children, so that the triangles end up in the leaves. Queries pass the node and its child
 * pointers to a handler, which decides how to descend. A node owns its children, while the vertex
 * array is not owned and must outlive the tree.
 */
#pragma once

#include <algorithm>
#include <vector>

#include "basics/memory/MbSmartPtr.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbTuple.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdRay.h"
#include "numerics/geometry3d/KdTree/KdTriFaceKeySet.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSplitAlgorithm.h"

namespace Kd
{
template <typename T>
class RayIntersectionHandler;
template <typename T>
class LineIntersectionHandler;

/// Box of the kd-tree with up to two children; leaves hold copies of the triangles that
/// overlap them, all nodes share the mesh's vertex array.
template <typename T>
class Node
{
public:
    // The two corners may come in any order, since each axis is sorted into minimum and maximum.
    Node(const T &x1a, const T &x2a, const T &x3a, const T &x1b, const T &x2b, const T &x3b,
         const MbSmartPtr<std::vector<GbTriFaceMesh3D::TriFace>> &faces, std::vector<GbTriFaceMesh3D::Vertex> *vertices)
        : x1min(std::min(x1a, x1b)), x1max(std::max(x1a, x1b)), x2min(std::min(x2a, x2b)), x2max(std::max(x2a, x2b)),
          x3min(std::min(x3a, x3b)), x3max(std::max(x3a, x3b)), triFaces(faces), ptrNodes(vertices)
    {}
    ~Node()
    {
        delete child1;
        delete child2;
        triFaces = nullptr;
    }
    // A copy would delete the same children a second time.
    Node(const Node &)            = delete;
    Node &operator=(const Node &) = delete;

    /// Splits recursively, the lower subtree first.
    void buildTree(const int &level, const int &maxLevel, const SplitAlgorithm<T> &splitAlg)
    {
        // Without a valid split the node stays a leaf and keeps its list. With SAHSplit a node can
        // be split once: the split drops the list, and a further call throws.
        SplitCandidate<T> splitCandidate = splitAlg.findBestSplitCandidate(level, maxLevel, *this);
        if (!splitCandidate.isValid) return;

        MbSmartPtr<std::vector<GbTriFaceMesh3D::TriFace>> triFacesForChild1(new std::vector<GbTriFaceMesh3D::TriFace>);
        MbSmartPtr<std::vector<GbTriFaceMesh3D::TriFace>> triFacesForChild2(new std::vector<GbTriFaceMesh3D::TriFace>);
        splitAlg.distributeTriFaces(splitCandidate, *triFacesForChild1, *triFacesForChild2, *this);

        T lo[3]                      = { x1min, x2min, x3min };
        T hi[3]                      = { x1max, x2max, x3max };
        T loUpper[3]                 = { x1min, x2min, x3min };
        T hiLower[3]                 = { x1max, x2max, x3max };
        // Both children share the split plane: a box from 0 to 10 split at 4 gives 0 to 4 and 4 to
        // 10, with the other axes unchanged.
        hiLower[splitCandidate.axis] = splitCandidate.position;
        loUpper[splitCandidate.axis] = splitCandidate.position;

        // A side without triangles gets no node, so a split node may have a single child and
        // handlers must check each pointer for null.
        if (!triFacesForChild1->empty()) {
            delete child1;
            child1 = new Node(lo[0], lo[1], lo[2], hiLower[0], hiLower[1], hiLower[2], triFacesForChild1, ptrNodes);
            child1->buildTree(level + 1, maxLevel, splitAlg);
        }
        if (!triFacesForChild2->empty()) {
            delete child2;
            child2 = new Node(loUpper[0], loUpper[1], loUpper[2], hi[0], hi[1], hi[2], triFacesForChild2, ptrNodes);
            child2->buildTree(level + 1, maxLevel, splitAlg);
        }
    }

    std::vector<GbTriFaceMesh3D::Vertex> &getNodes()
    {
        if (!ptrNodes) throw UbException(UB_EXARGS, "ups,no nodes");
        return *ptrNodes;
    }
    // Null once SAHSplit has distributed the node's triangles, so test it before use.
    MbSmartPtr<std::vector<GbTriFaceMesh3D::TriFace>> &getTriFaces() { return triFaces; }
    void deleteTriFaces() { triFaces = nullptr; }

    Node *&getChild1() { return child1; }
    Node *&getChild2() { return child2; }
    bool isLeaf() const { return !child1 && !child2; }

    int intersectRay(const Ray<T> &ray, const RayIntersectionHandler<T> &handler, TriFaceKeySet &mailbox)
    {
        return handler.intersectRay(ray, *this, child1, child2, mailbox);
    }
    bool intersectLine(const UbTuple<T, T, T> &n1, const UbTuple<T, T, T> &n2,
                       const LineIntersectionHandler<T> &handler)
    {
        return handler.intersectLine(n1, n2, *this, child1, child2);
    }

    const T &getX1Minimum() const { return x1min; }
    const T &getX1Maximum() const { return x1max; }
    const T &getX2Minimum() const { return x2min; }
    const T &getX2Maximum() const { return x2max; }
    const T &getX3Minimum() const { return x3min; }
    const T &getX3Maximum() const { return x3max; }

private:
    T x1min, x1max, x2min, x2max, x3min, x3max;
    Node *child1{ nullptr };
    Node *child2{ nullptr };
    MbSmartPtr<std::vector<GbTriFaceMesh3D::TriFace>> triFaces;
    std::vector<GbTriFaceMesh3D::Vertex> *ptrNodes;
};
} // namespace Kd
