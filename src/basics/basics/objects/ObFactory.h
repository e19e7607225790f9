#pragma once

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>

#include "basics/objects/ObCreator.h"

/// Process-wide registry from type id to creator. The first creator of a type id
/// stays registered; the creators are not owned.
template <class T, class C = ObCreator<T>>
class ObFactory
{
public:
    static ObFactory *getInstance()
    {
        static ObFactory instance;
        return &instance;
    }

    virtual ~ObFactory() { creatorMap.clear(); }

    /// false when the type id is registered already (the map is unchanged)
    bool addObCreator(C *creator)
    {
        return creatorMap.insert(std::make_pair(creator->getObjectTypeID(), creator)).second;
    }

    virtual std::string toString()
    {
        std::size_t width = 6;
        for (const auto &entry : creatorMap) width = std::max(width, entry.first.size());

        std::stringstream text;
        text << typeid(*this).name() << " - info:" << '\n';
        text << "   " << pad("object", width) << " <-> "
             << "creator " << '\n';
        for (const auto &entry : creatorMap)
            text << " - " << pad(entry.first, width) << " <-> " << typeid(*entry.second).name() << '\n';
        return text.str();
    }

protected:
    ObFactory() = default;

    static std::string pad(const std::string &s, std::size_t width)
    {
        return s.size() < width ? s + std::string(width - s.size(), ' ') : s;
    }

    std::map<std::string, C *> creatorMap;
};
