#pragma once

#include "Connectors/CoarseToFineBlock3DConnector.h"
#include "Connectors/InterfaceCellBoxes.h"
#include "LBM/D3Q27ICell.h"
#include "basics/container/CbVector.h"

class BCArray3D;
class DistributionArray3D;

//! Coarse side whose interface cells are fixed once in init. Per sub-link it
//! sends one interpolated fine cell (8 nodes x 27 values, BSW BSE BNW BNE TSW
//! TSE TNW TNE) per send cell and writes 27 received values per receive node
//! with the inverse-direction setter. A block without kernel (inactive) takes
//! no part: its sets and vectors stay empty.
class CoarseToFineNodeSetBlock3DConnector final
    : public CoarseToFineBlock3DConnector {
public:
  using INodeSet = InterfaceCellBoxes::INodeSet;

  CoarseToFineNodeSetBlock3DConnector(
      SPtr<Block3D> block, VectorTransmitterPtr sender00,
      VectorTransmitterPtr receiver00, VectorTransmitterPtr sender01,
      VectorTransmitterPtr receiver01, VectorTransmitterPtr sender10,
      VectorTransmitterPtr receiver10, VectorTransmitterPtr sender11,
      VectorTransmitterPtr receiver11, int sendDir,
      InterpolationProcessorPtr iprocessor);

  void init() override;
  void fillSendVectors() override;
  void distributeReceiveVectors() override;

  //! Send cells {x1, x2, x3 of the cell read, xoff, yoff, zoff} of sub-link
  //! 0..3 (00, 01, 10, 11).
  const INodeSet &getSendCells(int subLink) const { return cfCells[subLink]; }
  //! Receive nodes {x1, x2, x3} of sub-link 0..3.
  const INodeSet &getReceiveNodes(int subLink) const {
    return fcCells[subLink];
  }

  static void writeICellFtoData(CbVector<double> &v, int &index,
                                const D3Q27ICell &icell);
  static void readICellCfromData(const CbVector<double> &v, int &index,
                                 double *node);

private:
  void findCFCells();
  void findFCCells();
  void findCFCells(const InterfaceCellBoxes::Box &box, INodeSet &cells,
                   const SPtr<BCArray3D> &bc,
                   const SPtr<DistributionArray3D> &f);
  static void findFCCells(const InterfaceCellBoxes::Box &box, INodeSet &nodes);
  bool subLinkUsed(int subLink) const;

  INodeSet cfCells[4];
  INodeSet fcCells[4];
  int nx[3]{0, 0, 0};
  int maxX[3]{0, 0, 0};
  int highHalfStart[3]{0, 0, 0};
  int lowHalfEnd[3]{0, 0, 0};
  bool takesPart{false};
  D3Q27ICell icellC{};
  D3Q27ICell icellF{};
};
