#pragma once

#include <string>

#include "basics/objects/ObObjectFactory.h"

class GbObject3D;
class UbFileInput;

/// Rebuilds geometric objects from their type identifier; one instance per process.
class GbObject3DFactory final : public ObObjectFactory
{
public:
    static GbObject3DFactory *getInstance();

    /// Reads the type identifier, creates the empty object and lets it read its fields.
    GbObject3D *createGbObject3D(UbFileInput *in);
    /// A new empty object of the type; throws when no geometry creator is registered for it.
    GbObject3D *createEmptyGbObject3D(std::string objectType);

    std::string toString() override;

private:
    GbObject3DFactory() = default;
};
