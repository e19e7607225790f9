#pragma once

#include <string>

#include "basics/objects/UbObservable.h"

class ObObjectCreator;

/// Base of every serialisable, observable object with a name and a type identifier.
class ObObject : public UbObservable
{
public:
    ObObject() = default;
    /// Copies the name only; the copy has no observers.
    ObObject(const ObObject &src) : UbObservable(), name(src.name) {}
    ObObject &operator=(const ObObject &src)
    {
        name = src.name;
        return *this;
    }
    ~ObObject() override = default;

    virtual ObObject *clone()       = 0;
    virtual std::string getTypeID() = 0;
    virtual std::string getName() { return name; }
    virtual ObObjectCreator *getCreator() = 0;

    std::string toString() override = 0;

protected:
    std::string name;
};
