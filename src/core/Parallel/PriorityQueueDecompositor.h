#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

//! Greedy decomposition of weighted objects into parts of about equal total weight: the
//! objects, heaviest first (equal weights in input order), go one by one to the part that
//! is lightest at that moment (equal totals: the one that reached its total first).
//! The parts come out ordered by ascending total weight.
template <typename T>
class PriorityQueueDecompositor
{
public:
    PriorityQueueDecompositor(const std::vector<T> &objects, const std::vector<int> &weights, const int &numberOfParts)
    {
        for (size_t i = 0; i < objects.size(); ++i) objectsMap.insert(std::make_pair(weights[i], objects[i]));
        for (int i = 0; i < numberOfParts; ++i) partsMap.insert(std::make_pair(0, std::vector<T>()));
    }
    virtual ~PriorityQueueDecompositor() = default;

    /// Appends the parts' objects to `result`, lightest part first.
    void getDecomposition(std::vector<std::vector<T>> &result)
    {
        for (objIt = objectsMap.begin(); objIt != objectsMap.end() && !partsMap.empty(); ++objIt) {
            partIt                 = partsMap.begin();
            const int total        = partIt->first + objIt->first;
            std::vector<T> members = std::move(partIt->second);
            partsMap.erase(partIt);
            members.push_back(objIt->second);
            // a multimap inserts behind the entries of an equal key
            partsMap.insert(std::make_pair(total, std::move(members)));
        }
        for (partIt = partsMap.begin(); partIt != partsMap.end(); ++partIt) result.push_back(partIt->second);
    }

private:
    std::multimap<int, T, std::greater<int>> objectsMap;
    typename std::multimap<int, T, std::greater<int>>::iterator objIt;
    std::multimap<int, std::vector<T>> partsMap;
    typename std::multimap<int, std::vector<T>>::iterator partIt;
};
