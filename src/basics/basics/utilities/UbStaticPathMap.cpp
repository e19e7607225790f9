/*
 * Provides the storage for the shared key and the initially empty map.
 */
#include "basics/utilities/UbStaticPathMap.h"

const std::string UbStaticPathMap::GLOBAL = "UbStaticPathMap::GLOBAL";
UbStaticPathMap::PathMap UbStaticPathMap::pathMap;
