/*
 * Keeps a list of geometric objects, each with a name and an active flag, shows it as a table and
 * saves or loads it. The entries live in the base class, while objects created by read are also
 * owned here through readObjects, so such an object can lose its entry and still exist until the
 * manager goes. Table rows are entry indices, looked up afresh on each call. write and read are a
 * pair: a count, then the objects line by line, rebuilt through the factory.
 */
#include "numerics/geometry3d/GbObject3DManager.h"

#include <iostream>
#include <utility>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"

GbObject3DEntry::GbObject3DEntry(GbObject3DManager *manager, GbObject3D *geo, bool isActive, std::string text)
    : ObObjectEntry(manager, geo), active(isActive), name(std::move(text))
{}

int GbObject3DTableModel::getRowNumber() { return manager->getNumberOfGbObject3Ds(); }

std::string GbObject3DTableModel::getColumnLabel(int column)
{
    switch (column) {
        case 0: return "Name";
        case 1: return "Type";
        case 2: return "Active";
        default: throw UbException(UB_EXARGS, "falscher Spaltenindex");
    }
}

int GbObject3DTableModel::getColumnType(int column)
{
    // An unknown column gives -1 here, whereas getColumnLabel throws for it.
    switch (column) {
        case 0: return 1;
        case 1: return 1;
        case 2: return 2;
        default: return -1;
    }
}

std::string GbObject3DTableModel::getStringValue(int row, int column)
{
    GbObject3DEntry *entry = manager->getGbObject3DEntry(row);
    // The row is checked before the column, so a missing entry throws even if the column is bad
    // too; a bad column alone yields the text "Fehler".
    if (!entry) throw UbException(UB_EXARGS, "row " + std::to_string(row) + " outside the table");
    switch (column) {
        case 0: return entry->getName();
        case 1: return manager->getGbObject3D(row)->getTypeID();
        case 2: return entry->isActive() ? "True" : "False";
        default: return "Fehler";
    }
}

void GbObject3DTableModel::setStringValue(int, int, std::string) { throw UbException(UB_EXARGS, "not implemented"); }

void GbObject3DManager::Release::operator()(GbObject3D *object) const
{
    // some objects release their parts only in the destructor and refuse finalize
    try {
        // GbObjectGroup3D and GbPolygon3D throw from finalize, for example; swallowing that lets
        // the delete below still run.
        object->finalize();
    } catch (const UbException &) {}
    delete object;
}

GbObject3DManager::GbObject3DManager() { tableModel = std::make_unique<GbObject3DTableModel>(this); }

GbObject3DManager::~GbObject3DManager()
{
    // entries first: nothing may name a deleted object
    entries.clear();
    selectedObject = nullptr;
    // Members of this class are destroyed before the base class, so without the explicit order
    // here the objects would go while the base still held entries for them.
    readObjects.clear();
}

ObObjectEntry *GbObject3DManager::createNewObObjectEntry(ObObject *object)
{
    // The cast gives null for a null object as well as for a foreign type, so both end in the
    // exception.
    auto *geo = dynamic_cast<GbObject3D *>(object);
    if (!geo) throw UbException(UB_EXARGS, "object is no GbObject3D");
    return new GbObject3DEntry(this, geo, true, geo->getTypeID());
}

ObObjectFactory *GbObject3DManager::getObObjectFactory() { return GbObject3DFactory::getInstance(); }

bool GbObject3DManager::addGbObject3D(GbObject3D *object, std::string name)
{
    auto entry = std::make_unique<GbObject3DEntry>(this, object, true, std::move(name));
    // If the base refuses the entry, the unique_ptr deletes it; after success release gives it up,
    // otherwise it would be destroyed on return while still listed.
    if (!addObObjectEntry(entry.get())) return false;
    entry.release();
    return true;
}

bool GbObject3DManager::removeGbObject3D(GbObject3D *object) { return removeObObject(object); }

bool GbObject3DManager::removeGbObject3D(int index) { return removeObObject(index); }

GbObject3D *GbObject3DManager::getGbObject3D(int index) { return dynamic_cast<GbObject3D *>(getObObject(index)); }

GbObject3DEntry *GbObject3DManager::getGbObject3DEntry(int index)
{
    return dynamic_cast<GbObject3DEntry *>(getObObjectEntry(index));
}

std::vector<GbObject3D *> GbObject3DManager::getAllGbObject3Ds() { throw UbException(UB_EXARGS, "not implemented"); }

void GbObject3DManager::write(UbFileOutput *out)
{
    out->writeInteger(getNumberOfGbObject3Ds());
    out->writeString("// #GbObjects");
    for (int i = 0; i < getNumberOfGbObject3Ds(); ++i) {
        GbObject3D *object = getGbObject3D(i);
        out->writeLine();
        std::cout << i << ".:" << object->toString() << std::endl;
        object->write(out);
    }
}

void GbObject3DManager::read(UbFileInput *in)
{
    // The old entries are gone from here on, even if reading fails later.
    removeAllObObjects();
    const int n = in->readInteger();
    std::cout << "GbObject3DManager::read " << n << " GbObject3Ds" << std::endl;
    // Marks where this read begins. With 2 objects kept from an earlier read and a failure in the
    // third new one, the list has grown to 4; the handler removes indices 2 and 3 and shrinks it
    // back to 2.
    const std::size_t firstNew = readObjects.size();
    try {
        for (int c = 1; c <= n; ++c) {
            in->readLine();
            std::cout << " - GbObject3D " << c << " ...";
            OwnedObject object(GbObject3DFactory::getInstance()->createGbObject3D(in));
            // Tested before an entry exists, so an object built from truncated input is deleted by
            // its OwnedObject and never gets listed.
            if (!*in)
                throw UbException(UB_EXARGS,
                                  "input ended in GbObject3D " + std::to_string(c) + " of " + std::to_string(n));
            auto entry = std::make_unique<GbObject3DEntry>(this, object.get(), true, "GeoObject");
            // Ownership is stored before the entry is added, so the handler finds this object even
            // if the adding throws.
            readObjects.push_back(std::move(object));
            if (addObObjectEntry(entry.get())) entry.release();
            std::cout << "done" << std::endl;
        }
    } catch (...) {
        // Entries must go first: resize deletes the objects, and a remaining entry would point at
        // freed memory.
        for (std::size_t i = firstNew; i < readObjects.size(); ++i) removeObObject(readObjects[i].get());
        readObjects.resize(firstNew);
        throw;
    }
}
