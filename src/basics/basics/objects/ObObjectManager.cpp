/*
 * Lookups by object go through indexOf, a linear search comparing addresses, while the index
 * overloads check the range first. The selection is a plain pointer into the listed objects, so
 * removals reset it before observers are notified. Adding an entry notifies through
 * selectObObject, and changes reported by observed objects are passed on as changes of the manager
 * itself.
 */
#include "basics/objects/ObObjectManager.h"

#include <exception>
#include <iostream>
#include <sstream>

#include "basics/objects/ObObject.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbTableModel.h"

// Defined here because destroying the unique_ptr to UbTableModel needs the complete type, which
// the header only declares.
ObObjectManager::~ObObjectManager() = default;

int ObObjectManager::indexOf(ObObject *object) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->getObObject() == object) return static_cast<int>(i);
    return -1;
}

bool ObObjectManager::addObObjectEntry(ObObjectEntry *entry)
{
    // On false the caller still owns the entry; from emplace_back on, the list deletes it.
    if (indexOf(entry->getObObject()) >= 0) return false;
    entries.emplace_back(entry);
    selectObObject(entry->getObObject());
    return true;
}

// The new entry is not in the list yet; the caller owns it until addObObjectEntry accepts it.
ObObjectEntry *ObObjectManager::createNewObObjectEntry(ObObject *object) { return new ObObjectEntry(this, object); }

bool ObObjectManager::selectObObject(ObObject *object)
{
    // An empty list clears the selection without notifying.
    if (entries.empty()) {
        selectedObject = nullptr;
        return false;
    }
    if (indexOf(object) < 0) return false;
    // Selecting the current object again succeeds but sends no notice.
    if (selectedObject != object) {
        selectedObject = object;
        notifyObserversObjectChanged();
    }
    return true;
}

bool ObObjectManager::selectObObject(int index)
{
    if (entries.empty()) {
        selectedObject = nullptr;
        return false;
    }
    if (index < 0 || index >= getNumberOfObObjects()) return false;
    return selectObObject(entries[static_cast<std::size_t>(index)]->getObObject());
}

bool ObObjectManager::removeObObject(ObObject *object)
{
    if (selectedObject == object) selectedObject = nullptr;
    const int index = indexOf(object);
    if (index < 0) return false;
    return removeObObject(index);
}

bool ObObjectManager::removeObObject(int index)
{
    if (index < 0 || index >= getNumberOfObObjects()) return false;
    // The entry is read before erase destroys it.
    if (selectedObject == entries[static_cast<std::size_t>(index)]->getObObject()) selectedObject = nullptr;
    // Later entries move down: after index 1 is removed, the former index 2 is 1.
    entries.erase(entries.begin() + index);
    try {
        notifyObserversObjectChanged();
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return false;
    } catch (...) {
        std::cerr << "Fehler in ObObjectManager::removeObObject" << std::endl;
        return false;
    }
    return true;
}

void ObObjectManager::removeAllObObjects()
{
    // List and selection are both emptied first, so observers see the final state; unlike in
    // removeObObject, their exceptions reach the caller.
    entries.clear();
    selectedObject = nullptr;
    notifyObserversObjectChanged();
}

ObObject *ObObjectManager::getObObject(int index)
{
    ObObjectEntry *entry = getObObjectEntry(index);
    return entry ? entry->getObObject() : nullptr;
}

ObObjectEntry *ObObjectManager::getObObjectEntry(int index)
{
    if (index < 0 || index >= getNumberOfObObjects()) return nullptr;
    // The list keeps ownership; the pointer is valid until the entry is removed.
    return entries[static_cast<std::size_t>(index)].get();
}

std::vector<ObObjectEntry *> ObObjectManager::getAllObObjectEntries()
{
    std::vector<ObObjectEntry *> list;
    list.reserve(entries.size());
    for (auto &entry : entries) list.push_back(entry.get());
    return list;
}

std::vector<ObObject *> ObObjectManager::getAllObObjects()
{
    throw UbException(UB_EXARGS, "hier muss noch was getan werden");
}

int ObObjectManager::getSelectedIndex() { return selectedObject ? indexOf(selectedObject) : -1; }

// Observers receive the manager as the changed object, not the one that reported the change.
void ObObjectManager::objectChanged(UbObservable *) { notifyObserversObjectChanged(); }

void ObObjectManager::objectWillBeDeleted(UbObservable *) { std::cout << "ObObjectManager::objectWillBeDeleted ??"; }

std::string ObObjectManager::toString()
{
    std::stringstream text;
    text << std::endl;
    // Numbering starts at 1, one above the index the other methods take.
    for (std::size_t i = 0; i < entries.size(); ++i)
        text << (i + 1) << ". " << entries[i]->getObObject()->toString() << std::endl;
    return text.str();
}
