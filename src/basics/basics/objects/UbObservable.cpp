/*
 * Observers are held as unowned pointers in a list and called in turn, each receiving this object.
 * Every notifying loop fetches the following iterator before the call, since removing an element
 * from a std::list invalidates only iterators to that element.
 */
#include "basics/objects/UbObservable.h"

#include <algorithm>

// Derived parts are already destroyed here, so virtual calls through the passed pointer reach only
// this class's versions.
UbObservable::~UbObservable()
{
    // the successor is taken first: an observer may unregister itself during the call
    for (auto it = mObserverList.begin(); it != mObserverList.end();) {
        auto next = std::next(it);
        (*it)->objectWillBeDeleted(this);
        it = next;
    }
    mObserverList.clear();
}

void UbObservable::addObserver(UbObserver *observer)
{
    // Refusing duplicates means one notice per observer.
    if (!observer || isObservedBy(observer)) return;
    mObserverList.push_back(observer);
}

void UbObservable::removeObserver(UbObserver *observer)
{
    if (!observer) return;
    mObserverList.remove(observer);
}

void UbObservable::removeAllObservers() { mObserverList.clear(); }

bool UbObservable::isObservedBy(UbObserver *observer)
{
    if (!observer) return false;
    return std::find(mObserverList.begin(), mObserverList.end(), observer) != mObserverList.end();
}

void UbObservable::notifyObserversObjectChanged()
{
    for (auto it = mObserverList.begin(); it != mObserverList.end();) {
        // Lets the called observer unregister itself.
        auto next = std::next(it);
        (*it)->objectChanged(this);
        it = next;
    }
}

std::string UbObservable::toString() { return "UbObservable - toString()"; }

void UbObservable::notifyObserversObjectWillBeDeleted()
{
    for (auto it = mObserverList.begin(); it != mObserverList.end();) {
        auto next = std::next(it);
        (*it)->objectWillBeDeleted(this);
        it = next;
    }
}
