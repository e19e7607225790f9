/*
 * Holds the two ends of a fine block's link to a coarse block and passes the exchange of vector
 * lengths on to the transmitters. A derived class sizes the send vector in its init, so init has
 * to come before the lengths are exchanged. The block is held weakly and the connector does not
 * keep it alive.
 */
#include "Connectors/FineToCoarseBlock3DConnector.h"

#include "Grid/Block3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

FineToCoarseBlock3DConnector::FineToCoarseBlock3DConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr s,
                                                           VectorTransmitterPtr r, int dir,
                                                           InterpolationProcessorPtr processor, CFconnectorType type)
    : Block3DConnector(dir), block(ownBlock), sender(s), receiver(r), iprocessor(processor), connType(type)
{
    // The cast lets one comparison catch both ends of the range: -1 turns into a huge unsigned
    // value and is refused like 26.
    if (static_cast<unsigned>(dir) > 25u)
        throw UbException("Connectors/FineToCoarseBlock3DConnector", __LINE__,
                          "FineToCoarseBlock3DConnector::FineToCoarseBlock3DConnector",
                          "invalid constructor for this direction");
}

void FineToCoarseBlock3DConnector::sendTransmitterDataSize()
{
    // A link may lack this transmitter; the call then does nothing.
    if (!sender) return;
    UBLOG(logDEBUG5, "FineToCoarseBlock3DConnector<VectorTransmitter>::"
                     "sendTransmitterDataSize()"
                         << block.lock()->toString() << "sendDir=" << sendDir);
    sender->sendDataSize();
}

void FineToCoarseBlock3DConnector::receiveTransmitterDataSize()
{
    if (!receiver) return;
    UBLOG(logDEBUG5, "FineToCoarseBlock3DConnector<VectorTransmitter>::"
                     "receiveTransmitterDataSize()"
                         << block.lock()->toString() << "sendDir=" << sendDir);
    receiver->receiveDataSize();
}
