#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basics/objects/ObObjectManager.h"
#include "basics/utilities/UbTableModel.h"

class GbObject3D;
class GbObject3DManager;
class UbFileInput;
class UbFileOutput;

/// Entry of the geometric-object manager: the object with a name and an active flag.
class GbObject3DEntry final : public ObObjectEntry
{
public:
    GbObject3DEntry(GbObject3DManager *manager, GbObject3D *object, bool active, std::string name);

    bool isActive() const { return active; }
    void setActive(bool flag) { active = flag; }
    const std::string &getName() const { return name; }
    void setName(const std::string &text) { name = text; }

private:
    bool active;
    std::string name;
};

/// Three columns of the manager's entries: name, type identifier, active flag.
class GbObject3DTableModel final : public UbTableModel
{
public:
    explicit GbObject3DTableModel(GbObject3DManager *parent) : manager(parent) {}

    int getColumnNumber() override { return 3; }
    int getRowNumber() override;
    std::string getColumnLabel(int column) override;
    int getColumnType(int column) override;
    std::string getStringValue(int row, int column) override;
    void setStringValue(int row, int column, std::string value) override;
    int getSelectedRowIndex() override { return 0; }

private:
    GbObject3DManager *manager;
};

/// Object manager of geometric objects; writes its objects to a file and reads them back
/// through the geometry object factory. The objects that read creates belong to the
/// manager and are deleted with it; the others are not owned.
class GbObject3DManager final : public ObObjectManager
{
public:
    GbObject3DManager();
    ~GbObject3DManager() override;

    ObObjectEntry *createNewObObjectEntry(ObObject *object) override;
    ObObjectFactory *getObObjectFactory() override;

    /// False (nothing added) when the object is held already.
    bool addGbObject3D(GbObject3D *object, std::string name);
    bool removeGbObject3D(GbObject3D *object);
    bool removeGbObject3D(int index);

    int getNumberOfGbObject3Ds() const { return getNumberOfObObjects(); }
    GbObject3D *getGbObject3D(int index);
    GbObject3DEntry *getGbObject3DEntry(int index);
    std::vector<GbObject3D *> getAllGbObject3Ds();

    /// The count, a comment, then each object on its own line.
    void write(UbFileOutput *out);
    /// Replaces the entries by the objects of the file; when one fails, those read before it
    /// are removed and deleted and the error is passed on.
    void read(UbFileInput *in);

private:
    /// Releases an object with its sub-objects.
    struct Release {
        void operator()(GbObject3D *object) const;
    };
    using OwnedObject = std::unique_ptr<GbObject3D, Release>;

    std::vector<OwnedObject> readObjects;
};
