#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "PointerDefinitions.h"
#include "basics/container/CbArray3D.h"

class BoundaryConditions;

//! Per-block node codes: a negative code names the node kind, a code >= 0 is
//! the slot of the node's BoundaryConditions in bcvector.
class BCArray3D
{
public:
    static constexpr int SOLID       = -1;
    static constexpr int FLUID       = -2;
    static constexpr int INTERFACECF = -3;
    static constexpr int INTERFACEFC = -4;
    static constexpr int UNDEFINED   = -5;

    BCArray3D();
    BCArray3D(std::size_t nx1, std::size_t nx2, std::size_t nx3);
    BCArray3D(std::size_t nx1, std::size_t nx2, std::size_t nx3, int val);
    virtual ~BCArray3D();

    //! new entries are UNDEFINED
    void resize(std::size_t nx1, std::size_t nx2, std::size_t nx3);
    void resize(std::size_t nx1, std::size_t nx2, std::size_t nx3, int val);

    std::size_t getNX1() const { return bcindexmatrix.getNX1(); }
    std::size_t getNX2() const { return bcindexmatrix.getNX2(); }
    std::size_t getNX3() const { return bcindexmatrix.getNX3(); }

    bool validIndices(std::size_t x1, std::size_t x2, std::size_t x3) const
    {
        return x1 < getNX1() && x2 < getNX2() && x3 < getNX3();
    }

    //! raw node code
    int getCode(std::size_t x1, std::size_t x2, std::size_t x3) const { return bcindexmatrix(x1, x2, x3); }

    bool isSolid(std::size_t x1, std::size_t x2, std::size_t x3) const { return getCode(x1, x2, x3) == SOLID; }
    bool isUndefined(std::size_t x1, std::size_t x2, std::size_t x3) const { return getCode(x1, x2, x3) == UNDEFINED; }
    //! plain fluid or fluid with a boundary condition
    bool isFluid(std::size_t x1, std::size_t x2, std::size_t x3) const { return isFluidCode(getCode(x1, x2, x3)); }
    //! the code of a node that isFluid
    static bool isFluidCode(int code) { return code >= 0 || code == FLUID; }
    bool isFluidWithoutBC(std::size_t x1, std::size_t x2, std::size_t x3) const { return getCode(x1, x2, x3) == FLUID; }
    bool hasBC(std::size_t x1, std::size_t x2, std::size_t x3) const { return getCode(x1, x2, x3) >= 0; }
    bool isInterfaceCF(std::size_t x1, std::size_t x2, std::size_t x3) const
    {
        return getCode(x1, x2, x3) == INTERFACECF;
    }
    bool isInterfaceFC(std::size_t x1, std::size_t x2, std::size_t x3) const
    {
        return getCode(x1, x2, x3) == INTERFACEFC;
    }

    //! the node's record, empty when the node has none
    SPtr<BoundaryConditions> getBC(std::size_t x1, std::size_t x2, std::size_t x3) const
    {
        const int c = getCode(x1, x2, x3);
        return c >= 0 ? bcvector[c] : SPtr<BoundaryConditions>();
    }

    void setBC(std::size_t x1, std::size_t x2, std::size_t x3, SPtr<BoundaryConditions> const &bc);
    //! releases the node's slot; the node becomes FLUID, so no code points at a free slot
    void deleteBC(std::size_t x1, std::size_t x2, std::size_t x3);
    void deleteBCAndSetType(std::size_t x1, std::size_t x2, std::size_t x3, int type);

    void setSolid(std::size_t x1, std::size_t x2, std::size_t x3) { deleteBCAndSetType(x1, x2, x3, SOLID); }
    void setFluid(std::size_t x1, std::size_t x2, std::size_t x3) { deleteBCAndSetType(x1, x2, x3, FLUID); }
    void setUndefined(std::size_t x1, std::size_t x2, std::size_t x3) { deleteBCAndSetType(x1, x2, x3, UNDEFINED); }

    std::size_t getNumberOfSolidEntries() const;
    std::size_t getNumberOfFluidEntries() const;
    std::size_t getNumberOfFluidWithoutBCEntries() const;
    std::size_t getNumberOfBCEntries() const;
    std::size_t getNumberOfUndefinedEntries() const;
    std::size_t getBCVectorSize() const { return bcvector.size(); }
    //! whether any node holds a record
    bool hasBC() const
    {
        for (const SPtr<BoundaryConditions> &bc : bcvector)
            if (bc) return true;
        return false;
    }

    std::string toString() const;

    MbPoolVector<int> &getBcindexmatrixDataVector() { return bcindexmatrix.getDataVector(); }

    // public for the checkpoint readers and writers, which save and restore them whole
    CbArray3D<int, IndexerX3X2X1> bcindexmatrix;
    std::vector<SPtr<BoundaryConditions>> bcvector;
    std::vector<int> indexContainer;
};
