/*
 * Gathers split positions in a map, where events at one position add up in a single candidate,
 * then turns them into an ascending vector. All add() calls come before createSortedArray(), which
 * empties the map and replaces the vector's earlier content.
 */
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "numerics/geometry3d/KdTree/KdSplitCandidate.h"

namespace Kd
{
/// Collects the SAH split events of one axis, merged by exact position.
template <typename T>
class SplitCandidateManager
{
public:
    // A triangle ending at 2 and another starting at 2 yield one candidate with ending 1 and
    // starting 1.
    void add(const T &pos, const int &axis, const int &starting, const int &ending, const int &planar)
    {
        auto it = splitCandidatesMap.find(pos);
        if (it != splitCandidatesMap.end()) {
            it->second.starting += starting;
            it->second.ending += ending;
            it->second.np += planar;
        } else
            splitCandidatesMap.emplace(pos, SplitCandidate<T>(axis, pos, starting, ending, planar));
    }

    void createSortedArray()
    {
        splitCandidates.clear();
        splitCandidates.reserve(splitCandidatesMap.size());
        for (const auto &entry : splitCandidatesMap) splitCandidates.push_back(entry.second);
        splitCandidatesMap.clear();
        std::sort(splitCandidates.begin(), splitCandidates.end(),
                  [](const SplitCandidate<T> &a, const SplitCandidate<T> &b) { return a.position < b.position; });
    }

    // Triangles that begin below the node's range and end inside it; lacking a start event, they
    // have to be seeded into the left count.
    int objects_starting_outside_left{ 0 };
    int objects_fully_outside_node{ 0 }; ///< triangles spanning the whole range
    std::map<T, SplitCandidate<T>> splitCandidatesMap;
    std::vector<SplitCandidate<T>> splitCandidates;
};
} // namespace Kd
