#pragma once

#include <string>

/// Creator of objects of base type T, registered in an ObFactory under its type id.
template <class T>
class ObCreator
{
public:
    virtual std::string getObjectTypeID() = 0;
    virtual T *createObject()             = 0;
    virtual ~ObCreator()                  = default;

protected:
    ObCreator() = default;
};
