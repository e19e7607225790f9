#pragma once

class UbObservable;

/// Receives the change and deletion notices of the observables it is registered with.
class UbObserver
{
public:
    virtual ~UbObserver() = default;

    virtual void objectChanged(UbObservable *changedObject)           = 0;
    virtual void objectWillBeDeleted(UbObservable *objectForDeletion) = 0;

protected:
    UbObserver() = default;
};
