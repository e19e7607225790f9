#include "Connectors/CoarseToFineBlock3DConnector.h"

#include "Grid/Block3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace
{
const char *const subLinkName[4] = { "00", "01", "10", "11" };
}

CoarseToFineBlock3DConnector::CoarseToFineBlock3DConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr s00,
                                                           VectorTransmitterPtr r00, VectorTransmitterPtr s01,
                                                           VectorTransmitterPtr r01, VectorTransmitterPtr s10,
                                                           VectorTransmitterPtr r10, VectorTransmitterPtr s11,
                                                           VectorTransmitterPtr r11, int dir,
                                                           InterpolationProcessorPtr processor)
    : Block3DConnector(dir), block(ownBlock), sender00(s00), receiver00(r00), sender01(s01), receiver01(r01),
      sender10(s10), receiver10(r10), sender11(s11), receiver11(r11), iprocessor(processor)
{
    if (static_cast<unsigned>(dir) > 25u)
        throw UbException("Connectors/CoarseToFineBlock3DConnector", __LINE__,
                          "CoarseToFineBlock3DConnector::CoarseToFineBlock3DConnector",
                          "invalid constructor for this direction");
}

void CoarseToFineBlock3DConnector::sendTransmitterDataSize()
{
    for (int s = 0; s < 4; ++s) {
        VectorTransmitterPtr &t = *senders[s];
        if (!t) continue;
        UBLOG(logDEBUG5, "CoarseToFineBlock3DConnector<VectorTransmitter>::"
                         "sendTransmitterDataSize()-sender"
                             << subLinkName[s] << " " << block.lock()->toString() << (s == 0 ? " " : "")
                             << "sendDir=" << sendDir);
        t->sendDataSize();
    }
}

void CoarseToFineBlock3DConnector::receiveTransmitterDataSize()
{
    for (int s = 0; s < 4; ++s) {
        VectorTransmitterPtr &t = *receivers[s];
        if (!t) continue;
        UBLOG(logDEBUG5, "CoarseToFineBlock3DConnector<VectorTransmitter>::"
                         "receiveTransmitterDataSize()-receiver"
                             << subLinkName[s] << " " << block.lock()->toString() << "sendDir=" << sendDir);
        t->receiveDataSize();
    }
}

void CoarseToFineBlock3DConnector::prepareForSend()
{
    for (VectorTransmitterPtr *t : senders)
        if (*t) (*t)->prepareForSend();
}

void CoarseToFineBlock3DConnector::sendVectors()
{
    for (VectorTransmitterPtr *t : senders)
        if (*t) (*t)->sendData();
}

void CoarseToFineBlock3DConnector::prepareForReceive()
{
    for (VectorTransmitterPtr *t : receivers)
        if (*t) (*t)->prepareForReceive();
}

void CoarseToFineBlock3DConnector::receiveVectors()
{
    for (VectorTransmitterPtr *t : receivers)
        if (*t) (*t)->receiveData();
}

bool CoarseToFineBlock3DConnector::isRemoteConnector()
{
    for (int s = 0; s < 4; ++s) {
        if (*senders[s] && (*senders[s])->isRemoteTransmitter()) return true;
        if (*receivers[s] && (*receivers[s])->isRemoteTransmitter()) return true;
    }
    return false;
}
