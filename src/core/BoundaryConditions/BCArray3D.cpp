/*
 * Keeps the node codes and the boundary records in step. Setting a record stores its slot number
 * as the node's code; deleting one empties the slot and notes it in indexContainer for the next
 * record, so slots of other nodes never move. The entry counts are taken from the codes alone.
 */
#include "BoundaryConditions/BCArray3D.h"

#include <sstream>
#include <typeinfo>

#include "BoundaryConditions/BoundaryConditions.h"
#include "basics/utilities/UbException.h"

BCArray3D::BCArray3D() = default;

BCArray3D::BCArray3D(std::size_t nx1, std::size_t nx2, std::size_t nx3) : bcindexmatrix(nx1, nx2, nx3, UNDEFINED) {}

BCArray3D::BCArray3D(std::size_t nx1, std::size_t nx2, std::size_t nx3, int val) : bcindexmatrix(nx1, nx2, nx3, val) {}

BCArray3D::~BCArray3D() = default;

void BCArray3D::resize(std::size_t nx1, std::size_t nx2, std::size_t nx3)
{
    bcindexmatrix.resize(nx1, nx2, nx3, UNDEFINED);
}

void BCArray3D::resize(std::size_t nx1, std::size_t nx2, std::size_t nx3, int val)
{
    bcindexmatrix.resize(nx1, nx2, nx3, val);
}

void BCArray3D::setBC(std::size_t x1, std::size_t x2, std::size_t x3, SPtr<BoundaryConditions> const &bc)
{
    // A reference into the matrix, so the FLUID that deleteBC writes below lands in the same cell
    // and is then overwritten with the new slot.
    int &code = bcindexmatrix(x1, x2, x3);
    if (code >= 0) {
        // Setting the same record again keeps its slot. A different record frees the old slot
        // first and gets it straight back: code 4 is pushed, popped as the last entry, and stored
        // again.
        if (bcvector[code] == bc) return;
        deleteBC(x1, x2, x3);
    }
    if (!indexContainer.empty()) {
        const int slot = indexContainer.back();
        indexContainer.pop_back();
        bcvector[slot] = bc;
        code           = slot;
    } else {
        // The size is read after the push: with three slots in use the new record gets code 3.
        bcvector.push_back(bc);
        code = int(bcvector.size()) - 1;
    }
}

void BCArray3D::deleteBC(std::size_t x1, std::size_t x2, std::size_t x3)
{
    int &code = bcindexmatrix(x1, x2, x3);
    // Nodes without a record keep their code, so a solid node stays SOLID and no slot is released
    // twice.
    if (code >= 0) {
        indexContainer.push_back(code);
        bcvector[code].reset();
        // no code may keep pointing at a released slot
        code = FLUID;
    }
}

void BCArray3D::deleteBCAndSetType(std::size_t x1, std::size_t x2, std::size_t x3, int type)
{
    // The record must go first: once the code is overwritten, its slot number is lost. The type
    // should be negative, since a value of 0 or more would be read as a slot.
    deleteBC(x1, x2, x3);
    bcindexmatrix(x1, x2, x3) = type;
}

namespace
{
// Walks all codes on each call; no count is cached.
template <class Pred>
std::size_t countCodes(const MbPoolVector<int> &codes, Pred pred)
{
    std::size_t n = 0;
    for (int c : codes)
        if (pred(c)) ++n;
    return n;
}
} // namespace

std::size_t BCArray3D::getNumberOfSolidEntries() const
{
    return countCodes(bcindexmatrix.getDataVector(), [](int c) { return c == SOLID; });
}

std::size_t BCArray3D::getNumberOfFluidEntries() const
{
    // Nodes with a record count as fluid, interface nodes do not: codes 0, -2, -1, -3 give 2.
    return countCodes(bcindexmatrix.getDataVector(), [](int c) { return c >= 0 || c == FLUID; });
}

std::size_t BCArray3D::getNumberOfFluidWithoutBCEntries() const
{
    return countCodes(bcindexmatrix.getDataVector(), [](int c) { return c == FLUID; });
}

std::size_t BCArray3D::getNumberOfBCEntries() const
{
    return countCodes(bcindexmatrix.getDataVector(), [](int c) { return c >= 0; });
}

std::size_t BCArray3D::getNumberOfUndefinedEntries() const
{
    return countCodes(bcindexmatrix.getDataVector(), [](int c) { return c == UNDEFINED; });
}

std::string BCArray3D::toString() const
{
    std::size_t bcCounter = 0, undefCounter = 0, fluidCounter = 0, solidCounter = 0;
    for (int c : bcindexmatrix.getDataVector()) {
        if (c >= 0)
            ++bcCounter;
        else if (c == SOLID)
            ++solidCounter;
        else if (c == FLUID)
            ++fluidCounter;
        else if (c == UNDEFINED)
            ++undefCounter;
        else
            throw UbException(UB_EXARGS, "invalid matrixEntry");
    }

    // Released slots stay in bcvector as empty pointers, so this number can be compared with the
    // indexContainer size printed below.
    std::size_t unusedEntries = 0;
    for (const auto &bc : bcvector)
        if (!bc) ++unusedEntries;

    const std::size_t nx1 = getNX1(), nx2 = getNX2(), nx3 = getNX3();
    std::stringstream text;
    text << "BCArray<" << typeid(SPtr<BoundaryConditions>).name() << "," << typeid(int).name() << ">";
    text << "[ entries: " << nx1 << "x" << nx2 << "x" << nx3 << "=" << nx1 * nx2 * nx3 << " ]:\n";
    text << " - #fluid entries : " << fluidCounter << "\n";
    text << " - #bc    entries : " << bcCounter << "\n";
    text << " - #solid entries : " << solidCounter << "\n";
    text << " - #undef entries : " << undefCounter << "\n";
    text << " - bcvector-entries      : " << bcvector.size() << " (empty ones: " << unusedEntries << ")\n";
    text << " - indexContainer-entries: " << indexContainer.size() << "\n";
    return text.str();
}
