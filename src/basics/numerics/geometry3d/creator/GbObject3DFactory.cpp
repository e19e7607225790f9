/*
 * Turns a type identifier into a new geometric object by looking up its creator in the inherited
 * map. Reading from a stream first creates the empty object that way and then lets it read its own
 * fields.
 */
#include "numerics/geometry3d/creator/GbObject3DFactory.h"

#include <memory>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

GbObject3DFactory *GbObject3DFactory::getInstance()
{
    static GbObject3DFactory instance;
    return &instance;
}

GbObject3D *GbObject3DFactory::createGbObject3D(UbFileInput *in)
{
    const std::string type = in->readString();
    // The guard frees the half-read object if read throws; release then hands it to the caller.
    std::unique_ptr<GbObject3D> object(createEmptyGbObject3D(type));
    object->read(in);
    return object.release();
}

GbObject3D *GbObject3DFactory::createEmptyGbObject3D(std::string objectType)
{
    auto it                    = creatorMap.find(objectType);
    // The map stores general creators, so an entry that makes no geometry is treated like a
    // missing one.
    GbObject3DCreator *creator = (it == creatorMap.end()) ? nullptr : dynamic_cast<GbObject3DCreator *>(it->second);
    if (!creator) throw UbException(UB_EXARGS, "factory has no creator for " + objectType);
    return creator->createGbObject3D();
}

std::string GbObject3DFactory::toString()
{
    std::stringstream ss;
    ss << "GbObject2DFactory";
    int nr = 1;
    for (const auto &entry : creatorMap) ss << nr++ << ". " << entry.second->getTypeID() << std::endl;
    return ss.str();
}
