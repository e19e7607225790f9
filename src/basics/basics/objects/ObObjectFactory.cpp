/*
 * Creators are stored under the identifier they report themselves and looked up by it; an unknown
 * identifier raises an exception instead of returning null.
 */
#include "basics/objects/ObObjectFactory.h"

#include <sstream>

#include "basics/utilities/UbException.h"

void ObObjectFactory::addObObjectCreator(ObObjectCreator *creator)
{
    // insert leaves an existing entry untouched, so a second creator with the same identifier is
    // ignored without notice.
    creatorMap.insert(std::make_pair(creator->getTypeID(), creator));
}

void ObObjectFactory::removeObObjectCreator(ObObjectCreator * /*creator*/)
{
    UB_THROW(UbException(UB_EXARGS, "not implemented"));
}

ObObjectCreator *ObObjectFactory::getCreator(std::string objectTypeID)
{
    auto it = creatorMap.find(objectTypeID);
    if (it == creatorMap.end()) UB_THROW(UbException(UB_EXARGS, "factory has no creator for " + objectTypeID));
    // The pointer still belongs to whoever registered the creator.
    return it->second;
}

std::string ObObjectFactory::toString()
{
    std::stringstream text;
    for (const auto &entry : creatorMap)
        text << "   - " << entry.second->toString() << " for " << entry.first << std::endl;
    return text.str();
}
