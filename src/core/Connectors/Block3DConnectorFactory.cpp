/*
 * Each method builds one concrete connector and returns it as a shared pointer to the common base,
 * so callers depend only on Block3DConnector. Arguments are handed on unchanged, and no exchange
 * step is called here: init and the size exchange remain with the caller.
 */
#include "Connectors/Block3DConnectorFactory.h"

#include "Connectors/CoarseToFineNodeSetBlock3DConnector.h"
#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/D3Q27ETFullVectorConnector.h"
#include "Connectors/FineToCoarseNodeSetBlock3DConnector.h"

SPtr<Block3DConnector> Block3DConnectorFactory::createSameLevelDirectConnector(SPtr<Block3D> from, SPtr<Block3D> to,
                                                                               int sendDir)
{
    // Takes both blocks and no transmitters.
    return SPtr<Block3DConnector>(new D3Q27ETFullDirectConnector(from, to, sendDir));
}

SPtr<Block3DConnector> Block3DConnectorFactory::createSameLevelVectorConnector(SPtr<Block3D> block,
                                                                               VectorTransmitterPtr sender,
                                                                               VectorTransmitterPtr receiver,
                                                                               int sendDir)
{
    // Knows only its own block; the data for the other side travels through the sender and
    // receiver.
    return SPtr<Block3DConnector>(new D3Q27ETFullVectorConnector(block, sender, receiver, sendDir));
}

SPtr<Block3DConnector> Block3DConnectorFactory::createCoarseToFineConnector(
    SPtr<Block3D> block, VectorTransmitterPtr sender00, VectorTransmitterPtr receiver00, VectorTransmitterPtr sender01,
    VectorTransmitterPtr receiver01, VectorTransmitterPtr sender10, VectorTransmitterPtr receiver10,
    VectorTransmitterPtr sender11, VectorTransmitterPtr receiver11, int sendDir, InterpolationProcessorPtr iprocessor)
{
    // Four sender and receiver pairs, as one coarse face can border two by two fine blocks. All
    // eight share one type, so a swapped pair would still compile; keep the order of the
    // signature.
    return SPtr<Block3DConnector>(new CoarseToFineNodeSetBlock3DConnector(block, sender00, receiver00, sender01,
                                                                          receiver01, sender10, receiver10, sender11,
                                                                          receiver11, sendDir, iprocessor));
}

SPtr<Block3DConnector> Block3DConnectorFactory::createFineToCoarseConnector(
    SPtr<Block3D> block, VectorTransmitterPtr sender, VectorTransmitterPtr receiver, int sendDir,
    InterpolationProcessorPtr iprocessor, FineToCoarseBlock3DConnector::CFconnectorType connType)
{
    // One pair is enough, because a fine block faces a single coarse block.
    return SPtr<Block3DConnector>(
        new FineToCoarseNodeSetBlock3DConnector(block, sender, receiver, sendDir, iprocessor, connType));
}
