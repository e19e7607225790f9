#pragma once

#include <string>

#include "basics/objects/ObObject.h"
#include "basics/objects/ObObjectCreator.h"

class GbObject3D;

/// Creator of one class of geometric objects; every concrete creator is a process-wide singleton.
class GbObject3DCreator : public ObObjectCreator
{
public:
    ~GbObject3DCreator() override = default;

    ObObject *createObObject() override;
    std::string getTypeID() override { return getGbObject3DTypeID(); }
    std::string toString() override { return "GbObject3DCreator"; }

    /// A new empty object, owned by the caller.
    virtual GbObject3D *createGbObject3D()    = 0;
    virtual std::string getGbObject3DTypeID() = 0;

protected:
    GbObject3DCreator() = default;
};
