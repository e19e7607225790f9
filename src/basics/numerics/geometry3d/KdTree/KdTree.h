/*
 * Builds a kd-tree from a mesh and forwards ray and line queries to its root. buildTree() has to
 * run first; without a root, queries report no hit. The nodes point at the mesh's vertex array, so
 * that array must outlive the tree, and moved vertices call for a rebuild.
 */
#pragma once

#include <cmath>
#include <vector>

#include "basics/memory/MbSmartPtr.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdNode.h"
#include "numerics/geometry3d/KdTree/KdRay.h"
#include "numerics/geometry3d/KdTree/KdTriFaceKeySet.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSplitAlgorithm.h"

namespace Kd
{
/// Kd-tree over the triangles of one mesh; owns its root.
template <typename T>
class Tree
{
public:
    Tree() = default;
    ~Tree() { delete root; }
    Tree(const Tree &)            = delete;
    Tree &operator=(const Tree &) = delete;

    /// Depth limit of a tree over n triangles.
    static int maxLevelFor(const std::size_t &n)
    {
        if (n == 0) return 0;
        // Grows with the logarithm of n and rounds to nearest: for n = 1000, 6.908 * 1.3 + 8 =
        // 16.98 gives 17.
        return static_cast<int>(std::log(static_cast<double>(n)) * 1.3 + 8.0 + 0.5);
    }

    void buildTree(GbTriFaceMesh3D &mesh, const SplitAlgorithm<T> &splitAlg)
    {
        delete root;
        // Cleared at once, so that an exception during the rebuild does not leave the destructor a
        // dangling pointer.
        root = nullptr;

        // Works on a copy, as splitting discards a node's list while the mesh keeps its own
        // triangles.
        MbSmartPtr<std::vector<GbTriFaceMesh3D::TriFace>> triFaces(
            new std::vector<GbTriFaceMesh3D::TriFace>(*mesh.getTriangles()));
        const int maxLevel = maxLevelFor(triFaces->size());

        root =
            new Node<T>(T(mesh.getX1Minimum()), T(mesh.getX2Minimum()), T(mesh.getX3Minimum()), T(mesh.getX1Maximum()),
                        T(mesh.getX2Maximum()), T(mesh.getX3Maximum()), triFaces, mesh.getNodes());
        root->buildTree(0, maxLevel, splitAlg);
    }

    /// Crossings of the ray (or a negative Kd::Intersection code); mailbox is cleared first.
    int intersectRay(const Ray<T> &ray, const RayIntersectionHandler<T> &handler, TriFaceKeySet &mailbox)
    {
        mailbox.clear();
        return root ? root->intersectRay(ray, handler, mailbox) : 0;
    }

    bool intersectLine(const UbTuple<T, T, T> &n1, const UbTuple<T, T, T> &n2,
                       const LineIntersectionHandler<T> &handler)
    {
        return root ? root->intersectLine(n1, n2, handler) : false;
    }

    Node<T> *getRoot() { return root; }

private:
    Node<T> *root{ nullptr };
};
} // namespace Kd
