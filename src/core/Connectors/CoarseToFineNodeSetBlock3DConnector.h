#pragma once

#include <vector>

#include "Connectors/CoarseToFineBlock3DConnector.h"
#include "Connectors/InterfaceCellBoxes.h"
#include "LBM/D3Q27ICell.h"
#include "basics/container/CbVector.h"

class BCArray3D;
class DistributionArray3D;

//! Coarse side whose interface cells are fixed once in init. Per sub-link it
//! sends one interpolated fine cell (8 nodes x 27 values, BSW BSE BNW BNE TSW
//! TSE TNW TNE) per send cell and writes 27 received values per receive node
//! with the inverse-direction setter. Receive nodes whose fine cell reaches a
//! further coarse-to-fine interface of this block (a CF flag) are received but
//! not written: this block computes them itself; nor are solid nodes, whose
//! slots hold what their fluid neighbours sent into the wall. A received vector of another
//! length than 27 per receive node is refused; an empty one comes from a fine
//! block that stays out of the exchange. A block without kernel (inactive)
//! stays out: its sets and vectors stay empty.
class CoarseToFineNodeSetBlock3DConnector final : public CoarseToFineBlock3DConnector
{
public:
    using INodeSet = InterfaceCellBoxes::INodeSet;

    CoarseToFineNodeSetBlock3DConnector(SPtr<Block3D> block, VectorTransmitterPtr sender00,
                                        VectorTransmitterPtr receiver00, VectorTransmitterPtr sender01,
                                        VectorTransmitterPtr receiver01, VectorTransmitterPtr sender10,
                                        VectorTransmitterPtr receiver10, VectorTransmitterPtr sender11,
                                        VectorTransmitterPtr receiver11, int sendDir,
                                        InterpolationProcessorPtr iprocessor);

    void init() override;
    void fillSendVectors() override;
    void distributeReceiveVectors() override;

    /// Send cells {x1, x2, x3 of the cell read, xoff, yoff, zoff} of sub-link
    /// 0..3 (00, 01, 10, 11).
    INodeSet getSendCells(int subLink) const { return InterfaceCellBoxes::unflatten(cfCells[subLink], 6); }
    /// Receive nodes {x1, x2, x3, written (1) or left to this block (0)} of
    /// sub-link 0..3.
    INodeSet getReceiveNodes(int subLink) const { return InterfaceCellBoxes::unflatten(fcCells[subLink], 4); }

    static void writeICellFtoData(CbVector<double> &v, int &index, const D3Q27ICell &icell);
    static void readICellCfromData(const CbVector<double> &v, int &index, double *node);
    /// Writes the 27 values of a coarse node at index and moves index on by 27 (the reverse of
    /// readICellCfromData).
    static void writeNodeToVector(CbVector<double> &v, int &index, const double *node);

private:
    void findCFCells();
    void findFCCells();
    void findCFCells(const InterfaceCellBoxes::Box &box, std::vector<int> &cells, const SPtr<BCArray3D> &bc,
                     const SPtr<DistributionArray3D> &f);
    void findFCCells(const InterfaceCellBoxes::Box &box, const bool upperChild[3], std::vector<int> &nodes) const;
    bool subLinkUsed(int subLink) const;

    //! Six ints per send cell, four per receive node (see the getters).
    std::vector<int> cfCells[4];
    std::vector<int> fcCells[4];
    int nx[3]{ 0, 0, 0 };
    int maxX[3]{ 0, 0, 0 };
    int highHalfStart[3]{ 0, 0, 0 };
    int lowHalfEnd[3]{ 0, 0, 0 };
    bool participates{ false };
    D3Q27ICell icellC{};
    D3Q27ICell icellF{};
};
