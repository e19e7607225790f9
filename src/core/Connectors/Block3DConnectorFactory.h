/*
 * Declares the implementation of ConnectorFactory that chooses the concrete connector classes.
 * Code that sets up connectors works through the base interface, so another set of connectors can
 * be supplied by another factory without changing that code.
 */
#pragma once

#include "Connectors/ConnectorFactory.h"

//! The system's connector factory: the full-distribution same-level connectors and the
//! node-set interpolation connectors. Stateless; one instance may serve any number of visitors.
class Block3DConnectorFactory final : public ConnectorFactory
{
public:
    Block3DConnectorFactory() = default;
    ~Block3DConnectorFactory() override {}

    // For two blocks that can be reached directly, without transmitters.
    SPtr<Block3DConnector> createSameLevelDirectConnector(SPtr<Block3D> from, SPtr<Block3D> to, int sendDir) override;
    SPtr<Block3DConnector> createSameLevelVectorConnector(SPtr<Block3D> block, VectorTransmitterPtr sender,
                                                          VectorTransmitterPtr receiver, int sendDir) override;
    // The suffixes 00, 01, 10 and 11 tell the four fine neighbours apart; sender and receiver of
    // the same suffix belong together.
    SPtr<Block3DConnector> createCoarseToFineConnector(SPtr<Block3D> block, VectorTransmitterPtr sender00,
                                                       VectorTransmitterPtr receiver00, VectorTransmitterPtr sender01,
                                                       VectorTransmitterPtr receiver01, VectorTransmitterPtr sender10,
                                                       VectorTransmitterPtr receiver10, VectorTransmitterPtr sender11,
                                                       VectorTransmitterPtr receiver11, int sendDir,
                                                       InterpolationProcessorPtr iprocessor) override;
    // The reverse direction needs one pair only, plus connType, which is passed on to the
    // connector.
    SPtr<Block3DConnector> createFineToCoarseConnector(SPtr<Block3D> block, VectorTransmitterPtr sender,
                                                       VectorTransmitterPtr receiver, int sendDir,
                                                       InterpolationProcessorPtr iprocessor,
                                                       FineToCoarseBlock3DConnector::CFconnectorType connType) override;
};
