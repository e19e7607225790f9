#pragma once

#include <list>
#include <string>

#include "basics/objects/UbObserver.h"

/// Keeps a list of observers in registration order and notifies them.
/// Copying or assigning an observable copies no observers.
class UbObservable
{
public:
    UbObservable() = default;
    UbObservable(const UbObservable &) {}
    UbObservable &operator=(const UbObservable &) { return *this; }

    /// Tells every observer that the object is going away.
    virtual ~UbObservable();

    virtual void addObserver(UbObserver *observer);
    virtual void removeObserver(UbObserver *observer);
    virtual void removeAllObservers();
    virtual bool isObservedBy(UbObserver *observer);
    virtual void notifyObserversObjectChanged();
    virtual std::string toString();
    virtual void notifyObserversObjectWillBeDeleted();

private:
    std::list<UbObserver *> mObserverList;
};
