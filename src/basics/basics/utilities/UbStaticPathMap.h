#pragma once

#include <map>
#include <string>

/// Process-wide map from a key to a path text.
class UbStaticPathMap
{
public:
    using PathMap = std::map<std::string, std::string>;

    static const std::string GLOBAL;
    static PathMap pathMap;
};
