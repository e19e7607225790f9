#pragma once

#include "Connectors/FineToCoarseBlock3DConnector.h"
#include "Connectors/RemoteBlock3DConnector.h"
#include "LBM/InterpolationProcessor.h"
#include "PointerDefinitions.h"

class Block3D;
class Block3DConnector;

//! Makes the connectors that a connector visitor puts on its blocks, so that the visitor's
//! search for neighbours and transmitters stays apart from the choice of connector classes.
//! Empty transmitters are legal arguments and reach the connector unchanged.
class ConnectorFactory
{
public:
    virtual ~ConnectorFactory() = default;

    /// Connector on `from` copying into the same-level neighbour `to` of this process.
    virtual SPtr<Block3DConnector> createSameLevelDirectConnector(SPtr<Block3D> from, SPtr<Block3D> to,
                                                                  int sendDir) = 0;
    /// Connector exchanging with a same-level neighbour of another process.
    virtual SPtr<Block3DConnector> createSameLevelVectorConnector(SPtr<Block3D> block, VectorTransmitterPtr sender,
                                                                  VectorTransmitterPtr receiver, int sendDir) = 0;
    /// Coarse side of an interface with the sub-links 00, 01, 10, 11 (sender, receiver each).
    virtual SPtr<Block3DConnector>
    createCoarseToFineConnector(SPtr<Block3D> block, VectorTransmitterPtr sender00, VectorTransmitterPtr receiver00,
                                VectorTransmitterPtr sender01, VectorTransmitterPtr receiver01,
                                VectorTransmitterPtr sender10, VectorTransmitterPtr receiver10,
                                VectorTransmitterPtr sender11, VectorTransmitterPtr receiver11, int sendDir,
                                InterpolationProcessorPtr iprocessor) = 0;
    /// Fine side of an interface; sendDir points from the coarse block toward the fine ones.
    virtual SPtr<Block3DConnector>
    createFineToCoarseConnector(SPtr<Block3D> block, VectorTransmitterPtr sender, VectorTransmitterPtr receiver,
                                int sendDir, InterpolationProcessorPtr iprocessor,
                                FineToCoarseBlock3DConnector::CFconnectorType connType) = 0;
};
