/*
 * Holds the state of one grid block and derives what the solver needs from it. Connectors stay in
 * the order in which setConnector appends them, and the pushBack methods append selections of them
 * to lists of the caller, which are not cleared first. The two interpolation flag sets keep one
 * bit per direction; countedShare and wallForceShare turn these bits into the part of a node that
 * results count, so the flags have to be set before either is asked. Empty connector pointers are
 * skipped in each search, count and selection.
 */
#include "Grid/Block3D.h"

#include <sstream>

#include "Connectors/Block3DConnector.h"
#include "Grid/Grid3DSystem.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"

// Next global ID, shared by all blocks of the process. setGlobalID does not move it, so code that
// assigns IDs itself and then creates further blocks has to advance it to keep the IDs distinct.
int Block3D::counter = 0;

// Keeps the initial values of the class: indexes 0, level, ranks and IDs -1. No ID is drawn from
// counter.
Block3D::Block3D() = default;

// Takes the value of counter before the increment as ID, so the first block gets 0 and the next 1.
// bundle, rank and part start at 0 here, while localRank and localID keep -1.
Block3D::Block3D(int ix1, int ix2, int ix3, int blockLevel)
    : x1(ix1), x2(ix2), x3(ix3), bundle(0), rank(0), globalID(counter), part(0), level(blockLevel)
{
    counter++;
}

Block3D::~Block3D() = default;

// Only the indexes are compared. Level, rank and ID play no part, so the result tells blocks apart
// within one level.
bool Block3D::operator==(const Block3D &src) const { return x1 == src.x1 && x2 == src.x2 && x3 == src.x3; }

bool Block3D::operator!=(const Block3D &src) const { return !(*this == src); }

void Block3D::setKernel(SPtr<LBMKernel> newKernel) { kernel = newKernel; }

SPtr<LBMKernel> Block3D::getKernel() const { return kernel; }

// Gives up this block's reference only; the kernel lives on while another pointer holds it.
void Block3D::deleteKernel() { kernel.reset(); }

void Block3D::setConnector(SPtr<Block3DConnector> connector) { connectors.push_back(connector); }

// Searches by send direction, not by position in the vector. If two connectors share a direction
// the one set first is returned; without a match the result is an empty pointer, which the caller
// has to test.
SPtr<Block3DConnector> Block3D::getConnector(int dir) const
{
    for (const auto &c : connectors)
        if (c && c->getSendDir() == dir) return c;
    return SPtr<Block3DConnector>();
}

// A vector that holds nothing but empty pointers counts as having no connectors.
bool Block3D::hasConnectors() const
{
    for (const auto &c : connectors)
        if (c) return true;
    return false;
}

void Block3D::deleteConnectors() { connectors.clear(); }

// Takes a reference, so callers test the pointer first; the order of the && conditions below
// depends on it.
static bool isSameLevel(Block3DConnector &c)
{
    return !c.isInterpolationConnectorCF() && !c.isInterpolationConnectorFC();
}

void Block3D::pushBackSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &localSameLevelConnectors,
                                          std::vector<SPtr<Block3DConnector>> &remoteSameLevelConnectors)
{
    for (const auto &c : connectors) {
        if (!c) continue;
        if (c->isLocalConnector() && isSameLevel(*c))
            localSameLevelConnectors.push_back(c);
        else
            remoteSameLevelConnectors.push_back(c);
    }
}

void Block3D::pushBackLocalSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &localSameLevelConnectors)
{
    for (const auto &c : connectors)
        if (c && c->isLocalConnector() && isSameLevel(*c)) localSameLevelConnectors.push_back(c);
}

// connectorIndex is a position in the vector, in the order of the setConnector calls, and is not
// compared with a send direction. It must be below the number of connectors, as operator[] does
// not check it.
void Block3D::pushBackLocalSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &localSameLevelConnectors,
                                               const int &connectorIndex)
{
    const SPtr<Block3DConnector> &c = connectors[connectorIndex];
    if (c && c->isLocalConnector() && isSameLevel(*c)) localSameLevelConnectors.push_back(c);
}

void Block3D::pushBackRemoteSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &remoteSameLevelConnectors)
{
    for (const auto &c : connectors)
        if (c && c->isRemoteConnector() && isSameLevel(*c)) remoteSameLevelConnectors.push_back(c);
}

void Block3D::pushBackRemoteSameLevelConnectors(std::vector<SPtr<Block3DConnector>> &remoteSameLevelConnectors,
                                                const int &connectorIndex)
{
    const SPtr<Block3DConnector> &c = connectors[connectorIndex];
    if (c && c->isRemoteConnector() && isSameLevel(*c)) remoteSameLevelConnectors.push_back(c);
}

// Calculator joins these connectors of level l with the FC connectors of level l + 1 in one list,
// because both serve the same level interface.
void Block3D::pushBackLocalInterpolationConnectorsCF(std::vector<SPtr<Block3DConnector>> &localInterpolationConnectors)
{
    for (const auto &c : connectors)
        if (c && c->isLocalConnector() && c->isInterpolationConnectorCF()) localInterpolationConnectors.push_back(c);
}

void Block3D::pushBackRemoteInterpolationConnectorsCF(
    std::vector<SPtr<Block3DConnector>> &remoteInterpolationConnectors)
{
    for (const auto &c : connectors)
        if (c && c->isRemoteConnector() && c->isInterpolationConnectorCF()) remoteInterpolationConnectors.push_back(c);
}

void Block3D::pushBackLocalInterpolationConnectorsFC(std::vector<SPtr<Block3DConnector>> &localInterpolationConnectors)
{
    for (const auto &c : connectors)
        if (c && c->isLocalConnector() && c->isInterpolationConnectorFC()) localInterpolationConnectors.push_back(c);
}

void Block3D::pushBackRemoteInterpolationConnectorsFC(
    std::vector<SPtr<Block3DConnector>> &remoteInterpolationConnectors)
{
    for (const auto &c : connectors)
        if (c && c->isRemoteConnector() && c->isInterpolationConnectorFC()) remoteInterpolationConnectors.push_back(c);
}

int Block3D::getNumberOfLocalConnectors() const
{
    int count = 0;
    for (const auto &c : connectors)
        if (c && c->isLocalConnector()) count++;
    return count;
}

int Block3D::getNumberOfRemoteConnectors() const
{
    int count = 0;
    for (const auto &c : connectors)
        if (c && c->isRemoteConnector()) count++;
    return count;
}

// Looks at the first six positions, not at getSendDir, so the count is that of the faces only if
// their connectors were set first. With fewer than six entries the result is 0, even if some of
// them are local.
int Block3D::getNumberOfLocalConnectorsForSurfaces() const
{
    int count = 0;
    if (connectors.size() < 6) return count;
    for (std::size_t dir = 0; dir < 6; dir++) {
        const SPtr<Block3DConnector> &c = connectors[dir];
        if (c && c->isLocalConnector()) count++;
    }
    return count;
}

int Block3D::getNumberOfRemoteConnectorsForSurfaces() const
{
    int count = 0;
    if (connectors.size() < 6) return count;
    for (std::size_t dir = 0; dir < 6; dir++) {
        const SPtr<Block3DConnector> &c = connectors[dir];
        if (c && c->isRemoteConnector()) count++;
    }
    return count;
}

// One bit per direction, so setting a direction twice changes nothing. dir must not be negative
// and must stay below the sign bit of int.
void Block3D::setInterpolationFlagCF(int dir) { interpolationFlagCF |= (1 << dir); }

bool Block3D::hasInterpolationFlagCF(int dir) const { return (interpolationFlagCF & (1 << dir)) != 0; }

namespace
{
//! layer of node x on axis a counted from the side that c points to (0 the outermost)
inline int depthFromSide(int x, int c, int n) { return c < 0 ? x : n - 1 - x; }

//! Eighths of the cell of coarse node x (arrays of n nodes) whose fine node lies in the fine
//! layers 0 .. layers - 1 from one of the coarse-to-fine sides in flagsCF: across a side the
//! fine node of the eighth towards it is two fine layers nearer than the other.
double shareOverFineLayers(int flagsCF, const int x[3], const int n[3], int layers)
{
    int counted = 0;
    for (int sub = 0; sub < 8; ++sub) {
        // The three bits of sub choose the half of the cell on each axis: sub = 5 gives { 1, -1, 1
        // }, the upper half on axes 0 and 2 and the lower one on axis 1.
        const int half[3] = { (sub & 1) ? 1 : -1, (sub & 2) ? 1 : -1, (sub & 4) ? 1 : -1 };
        for (int dir = D3Q27System::FSTARTDIR; dir <= D3Q27System::FENDDIR; ++dir) {
            if ((flagsCF & (1 << dir)) == 0) continue;
            const int c[3] = { D3Q27System::DX1[dir], D3Q27System::DX2[dir], D3Q27System::DX3[dir] };
            // Each axis on which the direction has a component must pass; an axis with component 0
            // sets no limit. A face side thus tests one axis, an edge side two and a corner side
            // three.
            bool over      = true;
            for (int a = 0; a < 3 && over; ++a) {
                if (c[a] == 0) continue;
                const int depth = depthFromSide(x[a], c[a], n[a]);
                // Depth 0 is the ghost layer and never counts. At depth 1 the half towards the
                // side lies in fine layer 1 and the other half in fine layer 2; at depth 2 they
                // lie in layers 3 and 4. With layers = 2 only the first of these four passes, with
                // layers = 4 the first three do.
                if (depth < 1 || 2 * depth - (half[a] == c[a] ? 1 : 0) >= layers) over = false;
            }
            if (over) {
                ++counted;
                // An eighth near an edge can pass for several flagged sides; leaving the loop
                // counts it once and keeps the share at 1 or below.
                break;
            }
        }
    }
    // The double divisor matters: an integer division would turn each share below 1 into 0.
    return counted / 8.0;
}
} // namespace

// With one flagged face, the layers at depth 0, 1 and 2 from it get 0, 0.5 and 0. With only an
// edge direction flagged, a node at depth 1 on both axes gets 2 of 8 eighths, 0.25.
double Block3D::countedShare(int ix1, int ix2, int ix3, int n1, int n2, int n3) const
{
    if (!hasInterpolationFlagCF()) return 1.0;
    const int x[3] = { ix1, ix2, ix3 }, n[3] = { n1, n2, n3 };
    // the fine layers 0, 1 at a fine-to-coarse side are not computed
    return shareOverFineLayers(interpolationFlagCF, x, n, 2);
}

double Block3D::wallForceShare(int ix1, int ix2, int ix3, int n1, int n2, int n3) const
{
    const int x[3] = { ix1, ix2, ix3 }, n[3] = { n1, n2, n3 };
    // The fine-to-coarse sides come first and win: on a block with both kinds of flags, a node in
    // these layers counts 0 whatever its coarse-to-fine sides would give.
    for (int dir = D3Q27System::FSTARTDIR; dir <= D3Q27System::FENDDIR; ++dir) {
        if (!hasInterpolationFlagFC(dir)) continue;
        const int c[3] = { D3Q27System::DX1[dir], D3Q27System::DX2[dir], D3Q27System::DX3[dir] };
        bool inLayers  = true;
        // For n = 10 and a side in positive direction the nodes 6 to 9 have depths 3 to 0 and are
        // in the layers; node 5 has depth 4 and is not. For an edge or corner direction all its
        // axes must be within reach.
        for (int a = 0; a < 3 && inLayers; ++a)
            if (c[a] != 0 && depthFromSide(x[a], c[a], n[a]) > 3) inLayers = false;
        if (inLayers) return 0.0;
    }
    if (!hasInterpolationFlagCF()) return 1.0;
    // For one flagged face, depths 0, 1, 2 and 3 give 0, 1, 0.5 and 0.
    return shareOverFineLayers(interpolationFlagCF, x, n, 4);
}

void Block3D::setInterpolationFlagFC(int dir) { interpolationFlagFC |= (1 << dir); }

bool Block3D::hasInterpolationFlagFC(int dir) const { return (interpolationFlagFC & (1 << dir)) != 0; }

bool Block3D::hasInterpolationFlag() const { return interpolationFlagCF != 0 || interpolationFlagFC != 0; }

bool Block3D::hasInterpolationFlag(int dir) const { return hasInterpolationFlagCF(dir) || hasInterpolationFlagFC(dir); }

void Block3D::deleteInterpolationFlag()
{
    interpolationFlagCF = 0;
    interpolationFlagFC = 0;
}

void Block3D::setWeight(int procRank, int value) { weight[procRank] = value; }

// Uses find instead of operator[], so asking for an unknown rank gives 0 without adding an entry
// that getWeightSize and addWeightForAll would then see.
int Block3D::getWeight(int procRank) const
{
    auto it = weight.find(procRank);
    return it == weight.end() ? 0 : it->second;
}

// A rank without an entry gets one that starts at 0, so the first call acts like setWeight.
void Block3D::addWeight(int procRank, int value) { weight[procRank] += value; }

// Reaches only ranks that already have an entry.
void Block3D::addWeightForAll(int value)
{
    for (auto &entry : weight) entry.second += value;
}

void Block3D::clearWeight() { weight.clear(); }

int Block3D::getWeightSize() const { return static_cast<int>(weight.size()); }

std::string Block3D::toString() const
{
    std::stringstream ss;
    ss << "Block3D[(x1,x2,x3,level),";
    ss << " (" << x1 << ", " << x2 << ", " << x3 << ", " << level << "), id=" << globalID;
    ss << ", active=" << (active ? 1 : 0) << ", bundle=" << bundle << ", rank=" << rank << "]";
    ss << " connectors:";
    for (const auto &c : connectors) {
        if (!c) continue;
        const std::string dir = Grid3DSystem::getDirectionString(c->getSendDir());
        // The four tests are independent, so one connector can print twice: a local coarse-to-fine
        // one appears with both "l." and "cf.".
        if (c->isLocalConnector()) ss << "l." << dir << ", ";
        if (c->isRemoteConnector()) ss << "r." << dir << ", ";
        if (c->isInterpolationConnectorCF()) ss << "cf." << dir << ", ";
        if (c->isInterpolationConnectorFC()) ss << "fc." << dir << ", ";
    }
    return ss.str();
}

// Needs a kernel and a level of at least 0, since the pointer is dereferenced and the shift count
// must not be negative. A calculation time of 0.5 on level 2 gives 0.5 * 4 = 2.
double Block3D::getWorkLoad() const { return kernel->getCalculationTime() * (double)(1 << level); }
