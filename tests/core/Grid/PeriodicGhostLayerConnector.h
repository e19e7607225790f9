#pragma once

#include "Connectors/Block3DConnector.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"

//! Test helper: a local connector of a block with itself that copies, in sendVectors, all
//! distributions of the outermost interior layer toward its direction into the opposite
//! ghost layer, so that one block is periodic along the axes of its direction.
class PeriodicGhostLayerConnector : public Block3DConnector
{
public:
    PeriodicGhostLayerConnector(SPtr<Block3D> owner, int dir) : Block3DConnector(dir), block(owner) {}

    void init() override {}
    void sendTransmitterDataSize() override {}
    void receiveTransmitterDataSize() override {}
    void prepareForSend() override {}
    void fillSendVectors() override {}
    void prepareForReceive() override {}
    void receiveVectors() override {}
    void distributeReceiveVectors() override {}

    void sendVectors() override
    {
        SPtr<DistributionArray3D> f = block.lock()->getKernel()->getDataSet()->getFdistributions();
        const int max[3]            = { (int)f->getNX1() - 1, (int)f->getNX2() - 1, (int)f->getNX3() - 1 };
        const int e[3] = { D3Q27System::DX1[sendDir], D3Q27System::DX2[sendDir], D3Q27System::DX3[sendDir] };

        // per axis: source and target index of a crossed axis, or the interior range of a free one
        int from[3], to[3], first[3], last[3];
        for (int a = 0; a < 3; a++) {
            from[a]  = e[a] > 0 ? max[a] - 1 : 1;
            to[a]    = e[a] > 0 ? 0 : max[a];
            first[a] = e[a] == 0 ? 1 : 0;
            last[a]  = e[a] == 0 ? max[a] - 1 : 0;
        }
        LBMReal values[27];
        for (int i3 = first[2]; i3 <= last[2]; i3++)
            for (int i2 = first[1]; i2 <= last[1]; i2++)
                for (int i1 = first[0]; i1 <= last[0]; i1++) {
                    const int s[3] = { e[0] ? from[0] : i1, e[1] ? from[1] : i2, e[2] ? from[2] : i3 };
                    const int t[3] = { e[0] ? to[0] : i1, e[1] ? to[1] : i2, e[2] ? to[2] : i3 };
                    // the storage cells of a node, read and written as they are
                    f->getDistribution(values, s[0], s[1], s[2]);
                    f->setDistributionInv(values, t[0], t[1], t[2]);
                }
    }

    bool isLocalConnector() override { return true; }
    bool isRemoteConnector() override { return false; }
    bool isInterpolationConnectorCF() override { return false; }
    bool isInterpolationConnectorFC() override { return false; }

private:
    std::weak_ptr<Block3D> block;
};
