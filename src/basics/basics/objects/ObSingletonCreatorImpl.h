#pragma once

#include <string>

#include "basics/objects/ObCreator.h"

/// Creator that hands out the singleton of class W (W::getInstance()); its type id is W's.
template <class W, class T>
class ObSingletonCreatorImpl : public ObCreator<T>
{
public:
    static ObSingletonCreatorImpl *getInstance()
    {
        static ObSingletonCreatorImpl instance;
        return &instance;
    }

    std::string getObjectTypeID() override { return W::getInstance()->getClassObjectTypeID(); }
    T *createObject() override { return W::getInstance(); }

private:
    ObSingletonCreatorImpl() = default;
};
