#pragma once

#include <string>

class ObObject;

/// Creates objects of one type; creators are process-wide singletons.
class ObObjectCreator
{
public:
    virtual ~ObObjectCreator() = default;

    virtual ObObject *createObObject() = 0;
    virtual std::string getTypeID()    = 0;
    virtual std::string toString()     = 0;

protected:
    ObObjectCreator() = default;
};
