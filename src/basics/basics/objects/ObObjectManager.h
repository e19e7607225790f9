#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basics/objects/UbObservable.h"
#include "basics/objects/UbObserver.h"

class ObObject;
class ObObjectFactory;
class ObObjectManager;
class UbTableModel;

/// One entry of a manager: names an object the manager does not own.
class ObObjectEntry
{
public:
    ObObjectEntry(ObObjectManager *manager, ObObject *obj) : parent(manager), object(obj) {}
    virtual ~ObObjectEntry() = default;

    ObObjectManager *getParentManager() { return parent; }
    ObObject *getObObject() { return object; }

protected:
    ObObjectManager *parent;
    ObObject *object;
};

/// Ordered list of entries, each naming a distinct object, with one selected object.
/// Its observers hear of every change of the list or of the selection. The entries and the
/// table model are owned; the objects are not.
class ObObjectManager : public UbObservable, public UbObserver
{
public:
    ObObjectManager()                                   = default;
    ObObjectManager(const ObObjectManager &)            = delete;
    ObObjectManager &operator=(const ObObjectManager &) = delete;
    ~ObObjectManager() override;

    std::string toString() override;

    /// Takes the entry over and selects its object; false (entry not taken) when the object is held.
    virtual bool addObObjectEntry(ObObjectEntry *entry);
    virtual ObObjectEntry *createNewObObjectEntry(ObObject *object);

    void objectChanged(UbObservable *changedObject) override;
    void objectWillBeDeleted(UbObservable *objectForDeletion) override;

    virtual ObObjectFactory *getObObjectFactory() = 0;

    bool selectObObject(ObObject *object);
    bool selectObObject(int index);
    bool removeObObject(ObObject *object);
    /// False for an index outside the list or when a notified observer throws (the entry is gone).
    bool removeObObject(int index);
    void removeAllObObjects();

    int getNumberOfObObjects() const { return static_cast<int>(entries.size()); }
    ObObject *getObObject(int index);
    ObObjectEntry *getObObjectEntry(int index);
    std::vector<ObObjectEntry *> getAllObObjectEntries();
    std::vector<ObObject *> getAllObObjects();
    ObObject *getSelectedObObject() { return selectedObject; }
    int getSelectedIndex();
    UbTableModel *getTableModel() { return tableModel.get(); }

protected:
    int indexOf(ObObject *object) const;

    std::vector<std::unique_ptr<ObObjectEntry>> entries;
    ObObject *selectedObject{ nullptr };
    std::unique_ptr<UbTableModel> tableModel;
};
