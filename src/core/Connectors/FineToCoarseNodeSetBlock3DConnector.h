#pragma once

#include <vector>

#include "Connectors/FineToCoarseBlock3DConnector.h"
#include "Connectors/InterfaceCellBoxes.h"
#include "LBM/D3Q27ICell.h"
#include "basics/container/CbVector.h"

class BCArray3D;
class DistributionArray3D;

//! Fine side whose interface cells are fixed once in init: it sends one
//! restricted coarse node (27 values) per send cell, whose centre is that
//! coarse node, and writes the received interpolated fine cells (216 values
//! each) into their fluid nodes with the inverse-direction setter. Its sets pair element by element
//! with those of the coarse block's CoarseToFineNodeSetBlock3DConnector. A
//! received vector of another length than 216 per receive cell is refused; an
//! empty one comes from a coarse block that stays out of the exchange. A block
//! without kernel (inactive) stays out: its sets and vectors stay empty.
class FineToCoarseNodeSetBlock3DConnector final : public FineToCoarseBlock3DConnector
{
public:
    using INodeSet = InterfaceCellBoxes::INodeSet;

    FineToCoarseNodeSetBlock3DConnector(SPtr<Block3D> block, VectorTransmitterPtr sender, VectorTransmitterPtr receiver,
                                        int sendDir, InterpolationProcessorPtr iprocessor, CFconnectorType connType);

    void init() override;
    void fillSendVectors() override;
    void distributeReceiveVectors() override;

    /// Send cells {x1, x2, x3 of the cell read, ox1, ox2, ox3}.
    INodeSet getSendCells() const { return InterfaceCellBoxes::unflatten(iNodeSetSender, 6); }
    /// Receive cells {x1, x2, x3} (lower corners).
    INodeSet getReceiveCells() const { return InterfaceCellBoxes::unflatten(iNodeSetReceiver, 3); }

    static void writeICellCtoData(CbVector<double> &v, int &index, const double *node);
    static void readICellFfromData(const CbVector<double> &v, int &index, D3Q27ICell &icell);
    /// Reads the 27 values of a coarse node at index and moves index on by 27 (the reverse of
    /// writeICellCtoData).
    static void readNodeFromVector(const CbVector<double> &v, int &index, double *node);

private:
    void findFCCells();
    void findCFCells();
    void findFCCells(const InterfaceCellBoxes::Box &box, std::vector<int> &cells, const SPtr<BCArray3D> &bc,
                     const SPtr<DistributionArray3D> &f);
    static void findCFCells(const InterfaceCellBoxes::Box &box, std::vector<int> &cells);
    void halves(bool upper[3]) const;

    //! Six ints per send cell, three per receive cell (see the getters).
    std::vector<int> iNodeSetSender;
    std::vector<int> iNodeSetReceiver;
    int N[3]{ 0, 0, 0 };
    int maxX[3]{ 0, 0, 0 };
    int parity[3]{ 0, 0, 0 };
    bool participates{ false };
    D3Q27ICell icellF{};
};
