#pragma once

#include <map>
#include <string>

#include "basics/objects/ObObjectCreator.h"

/// Registry from type identifier to creator; the first registration of an identifier stays.
/// The creators are not owned.
class ObObjectFactory
{
public:
    ObObjectFactory()          = default;
    virtual ~ObObjectFactory() = default;

    void addObObjectCreator(ObObjectCreator *creator);
    void removeObObjectCreator(ObObjectCreator *creator);
    ObObjectCreator *getCreator(std::string objectTypeID);

    virtual std::string toString();

protected:
    std::map<std::string, ObObjectCreator *> creatorMap;
};
