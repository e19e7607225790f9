/*
 * Averages the velocity and its gradients over time at nodes beside registered walls and writes
 * the friction velocity u_tau and the wall distance y^plus derived from them. The first process
 * call fits a wall plane for each node, unless the arrays already hold planes, and lists the nodes
 * to sample; every process call then adds one sample and writes output at due steps. Means, plane,
 * distance and sample count share the block's shear stress array, so an existing array of the
 * right shape is continued. Walls must be registered before the first process call, and averaging
 * is restarted through reset, which process does not call.
 */
#include "CoProcessors/ShearStressCoProcessor.h"

#include <cmath>
#include <exception>
#include <map>
#include <set>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/D3Q27System.h"
#include "LBM/InterpolationProcessor.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

namespace
{
using D3Q27System::DX1;
using D3Q27System::DX2;
using D3Q27System::DX3;

/// Directions without a wall distance hold -999; interactors set cut ones to (0, 1].
bool hasWallDistance(float q) { return q > 0.0f; }

// Along these six directions a wall cut changes a single coordinate of the node, which is what the
// cell test in findPlane relies on.
const int faceDirs[6] = {
    D3Q27System::E, D3Q27System::W, D3Q27System::N, D3Q27System::S, D3Q27System::T, D3Q27System::B
};

// Indexed by direction number for the error text of findPlane, so the order has to match the
// numbering that getQ takes.
const char *const dirLabels[26] = {
    "E",  "W",  "N",  "S",  "T",  "B",   "NE",  "SW",  "SE",  "NW",  "TE",  "BW",  "BE",
    "TW", "TN", "BS", "BN", "TS", "TNE", "TNW", "TSE", "TSW", "BNE", "BNW", "BSE", "BSW"
};

// cells around a node, by their lower corner relative to it, in the order they are tried
const int cellOffsets[27][3] = { { 0, 0, 0 },   { 0, -1, 0 },  { 0, 0, -1 },   { -1, 0, 0 },  { 0, -1, -1 },
                                 { -1, 0, -1 }, { -1, -1, 0 }, { -1, -1, -1 }, { 1, 0, 0 },   { 0, 1, 0 },
                                 { 0, 0, 1 },   { 1, 1, 0 },   { 1, 0, 1 },    { 0, 1, 1 },   { 1, 1, 1 },
                                 { 1, -1, 0 },  { -1, 1, 0 },  { 1, 0, -1 },   { -1, 0, 1 },  { 0, 1, -1 },
                                 { 0, -1, 1 },  { -1, 1, 1 },  { 1, -1, 1 },   { -1, -1, 1 }, { 1, 1, -1 },
                                 { -1, 1, -1 }, { 1, -1, -1 } };

// The arguments are the cell's lower corner; the upper corner, one node further on each axis, must
// fit too. With 12 nodes along an axis the lower corner may run from 0 to 10.
bool cellInArray(const BCArray3D &bc, int x1, int x2, int x3)
{
    return x1 >= 0 && x2 >= 0 && x3 >= 0 && x1 + 1 < (int)bc.getNX1() && x2 + 1 < (int)bc.getNX2() &&
           x3 + 1 < (int)bc.getNX3();
}

bool rightShape(const ShearStressValuesArray3D &a, int nx1, int nx2, int nx3)
{
    // The last extent is one larger than the others because its final layer holds no nodes:
    // samples() keeps the block's sample count there. For a block size of 8 the nodes use x3 = 0
    // to 8 and the count lies in layer 9.
    return (int)a.getNX1() == ShearStressCoProcessor::values && (int)a.getNX2() == nx1 + 1 &&
           (int)a.getNX3() == nx2 + 1 && (int)a.getNX4() == nx3 + 2;
}

/// The plane through three points: (A, B, C) = (P2 - P1) x (P3 - P1), D = -(A, B, C) . P1.
void finishPlane(const double p[3][3], double &A, double &B, double &C, double &D)
{
    // The normal is not scaled to unit length, so users divide by its length or its square. Points
    // (0, 0, 0.4), (1, 0, 0.4) and (0, 1, 0.4) give the normal (0, 0, 1) and D = -0.4; inserting a
    // node at z = 1 then yields 0.6, its distance. Three points on one line give a zero normal,
    // which initDistance turns into distance 0.
    const double u[3] = { p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2] };
    const double v[3] = { p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2] };
    A                 = u[1] * v[2] - u[2] * v[1];
    B                 = u[2] * v[0] - u[0] * v[2];
    C                 = u[0] * v[1] - u[1] * v[0];
    D                 = -(A * p[0][0] + B * p[0][1] + C * p[0][2]);
}

/// The velocity and the six velocity gradients of a node, in the order of the array's values.
void nodeSample(DistributionArray3D &distributions, int x1, int x2, int x3, double omega, double x[9])
{
    LBMReal f[27];
    distributions.getDistribution(f, x1, x2, x3);
    // m collects the second moments in the order xx, yy, zz, xy, yz, xz. frictionVelocity relies
    // on the same order when it builds its matrix from values 3 to 8.
    double v[3] = { 0.0, 0.0, 0.0 }, m[6] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d) {
        const double cx = DX1[d], cy = DX2[d], cz = DX3[d];
        v[0] += f[d] * cx;
        v[1] += f[d] * cy;
        v[2] += f[d] * cz;
        m[0] += f[d] * cx * cx;
        m[1] += f[d] * cy * cy;
        m[2] += f[d] * cz * cz;
        m[3] += f[d] * cx * cy;
        m[4] += f[d] * cy * cz;
        m[5] += f[d] * cx * cz;
    }
    // Subtracting the products of the velocities leaves the central moments, so that the mean
    // motion itself does not count as stress.
    const double pxx = m[0] - v[0] * v[0], pyy = m[1] - v[1] * v[1], pzz = m[2] - v[2] * v[2];
    const double pxy = m[3] - v[0] * v[1], pyz = m[4] - v[1] * v[2], pxz = m[5] - v[0] * v[2];
    // Between steps the arrays hold the populations that the next collision reads, whose
    // non-equilibrium moments are -(du_a/dx_b + du_b/dx_a) / (3 omega): S holds the velocity
    // gradients, du_a/dx_a on the diagonal and du_a/dx_b + du_b/dx_a off it.
    const double c1 = -1.5 * omega, c2 = -3.0 * omega;
    x[0] = v[0];
    x[1] = v[1];
    x[2] = v[2];
    // Taking a third of the trace off each diagonal moment removes the isotropic pressure part, so
    // the three diagonal gradients sum to zero.
    x[3] = c1 * (2.0 * pxx - pyy - pzz) / 3.0;
    x[4] = c1 * (2.0 * pyy - pxx - pzz) / 3.0;
    x[5] = c1 * (2.0 * pzz - pxx - pyy) / 3.0;
    // The off-diagonal moments have no pressure part and are scaled directly: with omega = 1 and
    // pxy = -0.001 the value stored is 0.003.
    x[6] = c2 * pxy;
    x[7] = c2 * pyz;
    x[8] = c2 * pxz;
}

/// sqrt(nu du_t/dn) from the means of a node: t the direction of the mean velocity's part along
/// the wall plane (0 when there is none), du_t/dn = |S t|.
double frictionVelocity(const ShearStressValuesArray3D &s, int x1, int x2, int x3, double nu)
{
    const double n[3] = { s(9, x1, x2, x3), s(10, x1, x2, x3), s(11, x1, x2, x3) };
    const double u[3] = { s(0, x1, x2, x3), s(1, x1, x2, x3), s(2, x1, x2, x3) };
    // Dividing by the squared length of n makes the projection right for a normal of any length.
    // The normal is nonzero for evaluated nodes, because a zero normal is stored with distance 0
    // and evaluated() rejects that.
    const double un   = (n[0] * u[0] + n[1] * u[1] + n[2] * u[2]) / (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double t[3]       = { u[0] - n[0] * un, u[1] - n[1] * un, u[2] - n[2] * un };
    // The tiny addend keeps a node without tangential velocity from dividing 0 by 0; t then stays
    // zero and so does the result.
    const double len  = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) + 1e-100;
    for (double &c : t) c /= len;
    const double S[3][3] = { { s(3, x1, x2, x3), s(6, x1, x2, x3), s(8, x1, x2, x3) },
                             { s(6, x1, x2, x3), s(4, x1, x2, x3), s(7, x1, x2, x3) },
                             { s(8, x1, x2, x3), s(7, x1, x2, x3), s(5, x1, x2, x3) } };
    double st[3];
    // For a flow along x over a wall with normal z, t is (1, 0, 0) and the product picks up
    // du_x/dz in its z component, so the length of st is the wall-normal gradient.
    for (int r = 0; r < 3; ++r) st[r] = S[r][0] * t[0] + S[r][1] * t[1] + S[r][2] * t[2];
    return std::sqrt(nu * std::sqrt(st[0] * st[0] + st[1] * st[1] + st[2] * st[2]));
}

// The number of samples in the block's means, kept inside the array so that it travels with them.
// All nodes of a block share it. It sits in the layer beyond the last node, and loops over nodes
// must stop before that layer.
double &samples(ShearStressValuesArray3D &a) { return a(0, 0, 0, a.getNX4() - 1); }

/// What the node loops of one block need.
struct BlockArrays {
    SPtr<LBMKernel> kernel;
    SPtr<BCArray3D> bcArray;
    SPtr<DistributionArray3D> distributions;
    SPtr<ShearStressValuesArray3D> values;
    int ghost{ 0 };

    explicit BlockArrays(const SPtr<Block3D> &block)
    {
        // A null block or a block without a kernel leaves the pointers empty, so valid() has to be
        // checked before any other use.
        kernel = block ? block->getKernel() : nullptr;
        if (!kernel) return;
        bcArray       = kernel->getBCProcessor()->getBCArray();
        distributions = kernel->getDataSet()->getFdistributions();
        values        = kernel->getDataSet()->getShearStressValues();
        ghost         = kernel->getGhostLayerWidth();
    }
    bool valid() const { return kernel && bcArray && distributions && values; }
    /// inside the ghost layers and a boundary or fluid node
    bool walked(int x1, int x2, int x3) const
    {
        // With 12 nodes along an axis and one ghost layer, indices 1 to 10 pass.
        if (x1 < ghost || x2 < ghost || x3 < ghost || x1 > (int)bcArray->getNX1() - 1 - ghost ||
            x2 > (int)bcArray->getNX2() - 1 - ghost || x3 > (int)bcArray->getNX3() - 1 - ghost)
            return false;
        // The values array has its own extents, which differ from those of the boundary array. The
        // extra 1 on x3 keeps nodes out of the layer with the sample count.
        if (x1 >= (int)values->getNX2() || x2 >= (int)values->getNX3() || x3 + 1 >= (int)values->getNX4()) return false;
        const int code = bcArray->getCode(x1, x2, x3);
        return code >= 0 || code == BCArray3D::FLUID;
    }
    bool evaluated(int x1, int x2, int x3) const
    {
        // A new array is zero here, so nodes that initDistance passes over fail this test. The
        // exact comparison with 3.0 holds because the number is counted up in whole steps.
        return (*values)(ShearStressCoProcessor::distance, x1, x2, x3) != 0.0 &&
               (*values)(ShearStressCoProcessor::fitPoints, x1, x2, x3) == 3.0;
    }
};

/// f(block, arrays, x1, x2, x3) for every walked node of the walls' boundary-node maps.
template <class F>
void forEachWallNode(const Grid3D &grid, const std::vector<SPtr<D3Q27Interactor>> &interactors, F &&f)
{
    for (const SPtr<D3Q27Interactor> &interactor : interactors)
        for (const auto &entry : interactor->getBcNodeIndicesMap()) {
            // A map entry whose block is not found, or whose block lacks one of the arrays, is
            // skipped below. A node listed by two walls is visited twice here;
            // forEachEvaluatedNode removes such repeats.
            SPtr<Block3D> block = grid.getBlock(entry.first);
            const BlockArrays a(block);
            if (!a.valid()) continue;
            for (const std::vector<int> &node : entry.second)
                if (a.walked(node[0], node[1], node[2])) f(block, a, node[0], node[1], node[2]);
        }
}

/// Every evaluated wall node once, in the order of the first walk.
template <class F>
void forEachEvaluatedNode(const Grid3D &grid, const std::vector<SPtr<D3Q27Interactor>> &interactors, F &&f)
{
    // The key is the block's ID with the node's indices. Without it a node shared by two walls
    // would be listed twice, and calculateShearStress would mix the same sample into its mean
    // twice under one count.
    std::set<std::vector<int>> seen;
    forEachWallNode(grid, interactors, [&](const SPtr<Block3D> &block, const BlockArrays &a, int x1, int x2, int x3) {
        if (!a.evaluated(x1, x2, x3)) return;
        if (!seen.insert({ block->getGlobalID(), x1, x2, x3 }).second) return;
        f(block, a, x1, x2, x3);
    });
}
} // namespace

ShearStressCoProcessor::ShearStressCoProcessor(SPtr<Grid3D> g, const std::string &outputPath, WbWriter *const w,
                                               SPtr<UbScheduler> s, SPtr<UbScheduler> rs)
    : CoProcessor(g, s), path(outputPath), writer(w), resetScheduler(rs)
{
    normals      = { 0.0, 0.0, 1.0 };
    // The rank given by the grid; it selects the blocks below and goes into the output file names
    // in collectData.
    root         = grid->getRank();
    minInitLevel = grid->getCoarsestInitializedLevel();
    maxInitLevel = grid->getFinestInitializedLevel();
    blockVector.resize(static_cast<std::size_t>(maxInitLevel + 1));
    const UbTupleInt3 nx = grid->getBlockNX();
    // The test level >= 0 ends the loop at once if the grid reports a negative level, so
    // blockVector is not indexed out of range.
    for (int level = minInitLevel; level >= 0 && level <= maxInitLevel; ++level) {
        grid->getBlocks(level, root, true, blockVector[level]);
        for (const SPtr<Block3D> &block : blockVector[level]) {
            SPtr<LBMKernel> kernel = block->getKernel();
            if (!kernel) continue;
            SPtr<ShearStressValuesArray3D> a = kernel->getDataSet()->getShearStressValues();
            // An array that already has the right shape is kept with its means, planes and sample
            // count, which lets a continued run go on averaging. Any other is replaced by zeros.
            if (a && rightShape(*a, val<1>(nx), val<2>(nx), val<3>(nx))) continue;
            kernel->getDataSet()->setShearStressValues(std::make_shared<ShearStressValuesArray3D>(
                values, val<1>(nx) + 1, val<2>(nx) + 1, val<3>(nx) + 2, 0.0));
        }
    }
}

ShearStressCoProcessor::~ShearStressCoProcessor() = default;

// The wall's nodes are picked up by collectWallNodes, at the first process call or at step 0. A
// wall added later is not sampled until that happens again.
void ShearStressCoProcessor::addInteractor(SPtr<D3Q27Interactor> interactor) { interactors.push_back(interactor); }

bool ShearStressCoProcessor::hasPlanes() const
{
    // A single nonzero point count in any block is enough. The stride of one full set of values
    // visits the fitPoints entry of each node, as the value index runs fastest in the data vector;
    // the sample count is a value 0 and is therefore not mistaken for a plane.
    for (const auto &level : blockVector)
        for (const SPtr<Block3D> &block : level) {
            const BlockArrays a(block);
            if (!a.valid()) continue;
            for (std::size_t i = fitPoints; i < a.values->getDataVector().size(); i += values)
                if (a.values->getDataVector()[i] != 0.0) return true;
        }
    return false;
}

void ShearStressCoProcessor::process(double step)
{
    // A local exception is held back until agreeOnFailure, so that a process that failed still
    // reaches that call together with the others instead of leaving them there alone.
    std::exception_ptr error;
    try {
        // Step 0 rebuilds the planes in any case. A first call at a later step keeps planes found
        // in the arrays, and fits them when this process has none.
        if (step == 0.0 || (firstCall && !hasPlanes())) initDistance();
        // The list depends on the planes, since evaluated() reads distance and point count, so it
        // has to come after initDistance.
        if (step == 0.0 || firstCall) collectWallNodes();
        firstCall = false;
        calculateShearStress(step);
    } catch (...) {
        error = std::current_exception();
    }
    Parallel::agreeOnFailure(*Communicator::getInstance(), error, "ShearStressCoProcessor");
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "D3Q27ShearStressCoProcessor::update:" << step);
}

void ShearStressCoProcessor::reset(double step)
{
    // Independent of the output schedule: means go on accumulating across outputs until a step of
    // resetScheduler is due here.
    if (resetScheduler->isDue(step)) resetData(step);
    UBLOG(logDEBUG3, "resetCoProcessor::update:" << step);
}

void ShearStressCoProcessor::calculateShearStress(double /*step*/)
{
    for (const WallNodes &w : wallNodes) {
        const BlockArrays a(w.block);
        if (!a.valid()) continue;
        // Read for each block, since the gradients in nodeSample scale with the collision factor
        // of the block's own kernel.
        const double omega          = a.kernel->getCollisionFactor();
        ShearStressValuesArray3D &s = *a.values;
        const double n              = samples(s);
        for (const std::array<int, 3> &node : w.nodes) {
            double x[9];
            nodeSample(*a.distributions, node[0], node[1], node[2], omega, x);
            // Running mean: three samples with mean 0.02 and a new value of 0.06 give (0.02 * 3 +
            // 0.06) / 4 = 0.03.
            for (int q = 0; q < 9; ++q)
                s(q, node[0], node[1], node[2]) = (s(q, node[0], node[1], node[2]) * n + x[q]) / (n + 1.0);
        }
        // Raised once per block after its last node; raising it inside the node loop would give
        // later nodes a wrong weight.
        samples(s) += 1.0;
    }
}

void ShearStressCoProcessor::collectWallNodes()
{
    wallNodes.clear();
    // Maps a block's ID to its position in wallNodes. Positions stay valid while the vector grows,
    // which references to its elements would not.
    std::map<int, std::size_t> index;
    forEachEvaluatedNode(*grid, interactors,
                         [&](const SPtr<Block3D> &block, const BlockArrays &, int x1, int x2, int x3) {
                             if (block->liesUnderFinerBlocks()) return; // the finer blocks carry that wall
                             auto it = index.find(block->getGlobalID());
                             if (it == index.end()) {
                                 it = index.emplace(block->getGlobalID(), wallNodes.size()).first;
                                 wallNodes.push_back(WallNodes{ block, {} });
                             }
                             wallNodes[it->second].nodes.push_back({ x1, x2, x3 });
                         });
}

void ShearStressCoProcessor::collectData(double step)
{
    // The order matches piece.data in addData: y^plus in 0, u_tau in 1.
    static const std::vector<std::string> names{ "y^plus", "u_tau" };
    PieceOutput::collectAndWrite(*Communicator::getInstance(), PieceOutput::nodesWithNodeData(writer),
                                 PieceOutput::stepFiles(path, "shs", root, static_cast<int>(step)),
                                 "ShearStressCoProcessor", "D3Q27ShearStressCoProcessor", step, *scheduler, piece,
                                 names, [&] { addData(); });
}

void ShearStressCoProcessor::addData()
{
    piece.data.resize(2);
    for (const WallNodes &w : wallNodes) {
        const BlockArrays a(w.block);
        if (!a.valid()) continue;
        const UbTupleDouble3 org = grid->getBlockWorldCoordinates(w.block);
        const UbTupleDouble3 off = grid->getNodeOffset(w.block);
        const double dx          = grid->getDeltaX(w.block);
        // Viscosity in lattice units from the collision factor: omega = 1.6 gives (0.625 - 0.5) /
        // 3 = 0.0417.
        const double nu          = (1.0 / a.kernel->getCollisionFactor() - 0.5) / 3.0;
        for (const std::array<int, 3> &node : w.nodes) {
            const int x1 = node[0], x2 = node[1], x3 = node[2];
            piece.nodes.emplace_back(float(x1 * dx + val<1>(org) - val<1>(off)),
                                     float(x2 * dx + val<2>(org) - val<2>(off)),
                                     float(x3 * dx + val<3>(org) - val<3>(off)));
            // Derived from the means, not from the current step, so the output reflects all
            // samples since the last reset.
            const double uTau = frictionVelocity(*a.values, x1, x2, x3, nu);
            // distance in lattice units of the node's level, as nu and u_tau are
            piece.data[0].push_back((*a.values)(distance, x1, x2, x3) / dx * uTau / nu);
            // Example for the y^plus stored above: distance 0.01 with dx = 0.02 is 0.5 lattice
            // units; u_tau = 0.005 and nu = 0.0417 then give about 0.06.
            piece.data[1].push_back(uTau);
        }
    }
}

void ShearStressCoProcessor::clearData() { piece.clear(); }

// Clears values 0 to 8, the means, and the sample count. Normal, distance and point count stay, so
// sampling continues on the same nodes without fitting planes again.
void ShearStressCoProcessor::resetData(double /*step*/)
{
    for (int level = minInitLevel; level >= 0 && level <= maxInitLevel; ++level)
        for (const SPtr<Block3D> &block : blockVector[level]) {
            const BlockArrays a(block);
            if (!a.valid()) continue;
            ShearStressValuesArray3D &s = *a.values;
            const int nx1 = (int)a.distributions->getNX1(), nx2 = (int)a.distributions->getNX2(),
                      nx3 = (int)a.distributions->getNX3();
            // The bounds are the smaller of the two arrays' extents; on x3 the last layer of the
            // values array is left out because it holds the count, which is cleared separately
            // below.
            for (int x3 = 0; x3 <= nx3 - 2 && x3 + 1 < (int)s.getNX4(); ++x3)
                for (int x2 = 0; x2 <= nx2 - 2 && x2 < (int)s.getNX3(); ++x2)
                    for (int x1 = 0; x1 <= nx1 - 2 && x1 < (int)s.getNX2(); ++x1) {
                        const int code = a.bcArray->getCode(x1, x2, x3);
                        if (code == BCArray3D::UNDEFINED || code == BCArray3D::SOLID) continue;
                        for (int q = 0; q < 9; ++q) s(q, x1, x2, x3) = 0.0;
                    }
            // Must be cleared along with the means: with an old count n, the first new sample
            // would enter with weight 1 / (n + 1) against zeros.
            samples(s) = 0.0;
        }
}

bool ShearStressCoProcessor::checkUndefindedNodes(SPtr<BCArray3D> bcArray, int ix1, int ix2, int ix3)
{
    // True means the node cannot be used: the cell that has it as lower corner either leaves the
    // array or contains an undefined node among its eight corners.
    if (!cellInArray(*bcArray, ix1, ix2, ix3)) return true;
    for (int i = 0; i <= 1; ++i)
        for (int k = 0; k <= 1; ++k)
            for (int j = 0; j <= 1; ++j)
                if (bcArray->isUndefined(ix1 + i, ix2 + j, ix3 + k)) return true;
    return false;
}

void ShearStressCoProcessor::initDistance()
{
    // A node visited twice through two walls gets the same plane written again, so repeats do no
    // harm here.
    forEachWallNode(*grid, interactors, [&](const SPtr<Block3D> &block, const BlockArrays &a, int x1, int x2, int x3) {
        SPtr<BoundaryConditions> bc = a.bcArray->getBC(x1, x2, x3);
        if (bc) {
            // Inflow, outflow and similar boundaries are not walls. Returning early leaves the
            // entries untouched, zero in a new array, and the node is then not evaluated.
            if (bc->hasVelocityBoundary() || bc->hasDensityBoundary()) return;
            // A node cut along two or more axis directions, as in a corner, has no single wall
            // plane and is left out.
            int cut = 0;
            for (int d : faceDirs)
                if (hasWallDistance(bc->getQ(d))) ++cut;
            if (cut > 1) return;
        }
        if (checkUndefindedNodes(a.bcArray, x1, x2, x3)) return;
        // findPlane counts its points in ii and uses it as an index, so it has to start at 0.
        double A = 0.0, B = 0.0, C = 0.0, D = 0.0, ii = 0.0;
        findPlane(x1, x2, x3, grid, block, A, B, C, D, ii);
        const Vector3D p = grid->getNodeCoordinates(block, x1, x2, x3);
        if (ii != 3.0) throw UbException(UB_EXARGS, "not enough points to create plane" + UbSystem::toString(ii));
        const double d              = A * p[0] + B * p[1] + C * p[2] + D;
        const double nn             = std::sqrt(A * A + B * B + C * C);
        ShearStressValuesArray3D &s = *a.values;
        s(9, x1, x2, x3)            = A;
        s(10, x1, x2, x3)           = B;
        s(11, x1, x2, x3)           = C;
        // Distance of the node from the plane. A node lying on the plane, or a zero normal from
        // points on one line, gets 0 and is thereby excluded from sampling.
        s(distance, x1, x2, x3)     = (d == 0.0 || nn == 0.0) ? 0.0 : std::fabs(d) / nn;
        s(fitPoints, x1, x2, x3)    = ii;
    });
}

void ShearStressCoProcessor::findPlane(int ix1, int ix2, int ix3, SPtr<Grid3D> g, SPtr<Block3D> block, double &A,
                                       double &B, double &C, double &D, double &ii)
{
    const double dx         = g->getDeltaX(block);
    SPtr<BCArray3D> bcArray = block->getKernel()->getBCProcessor()->getBCArray();
    int cell[3]             = { 0, 0, 0 };
    bool found              = false;
    // The first cell inside the array that has a solid corner is taken, starting with the cell
    // whose lower corner is the node, so the order of cellOffsets decides between several
    // candidates.
    for (const auto &o : cellOffsets) {
        const int c1 = ix1 + o[0], c2 = ix2 + o[1], c3 = ix3 + o[2];
        if (!cellInArray(*bcArray, c1, c2, c3)) continue;
        if (InterpolationProcessor::iCellHasSolid(bcArray, c1, c2, c3)) {
            cell[0] = c1, cell[1] = c2, cell[2] = c3;
            found = true;
            break;
        }
    }
    if (!found) {
        std::string msg = "there is no cell  ix1=" + UbSystem::toString(ix1) + "ix2=" + UbSystem::toString(ix2) +
                          "ix3=" + UbSystem::toString(ix3) + "GlobalID=" + UbSystem::toString(block->getGlobalID()) +
                          "dx=" + UbSystem::toString(dx);
        SPtr<BoundaryConditions> bc = bcArray->getBC(ix1, ix2, ix3);
        // Without a boundary condition at the node the labels are printed with no distances.
        for (int d = 0; d < 26; ++d)
            msg += std::string(bc ? " " : "") + dirLabels[d] + "=" + (bc ? UbSystem::toString(bc->getQ(d)) : "");
        throw UbException(UB_EXARGS, msg);
    }

    double points[3][3];
    for (int i = 0; i <= 1; ++i)
        for (int j = 0; j <= 1; ++j)
            for (int k = 0; k <= 1; ++k) {
                const int n[3] = { cell[0] + i, cell[1] + j, cell[2] + k };
                if (bcArray->getCode(n[0], n[1], n[2]) < 0) continue;
                SPtr<BoundaryConditions> bc = bcArray->getBC(n[0], n[1], n[2]);
                if (!bc) continue;
                const Vector3D pos = g->getNodeCoordinates(block, n[0], n[1], n[2]);
                for (int d : faceDirs) {
                    // Tested before each direction, so the search stops once three points are
                    // found. A third point found in the very last direction is handled after the
                    // loops.
                    if (ii >= 3.0) return finishPlane(points, A, B, C, D);
                    const float q = bc->getQ(d);
                    if (!hasWallDistance(q)) continue;
                    const int c[3] = { DX1[d], DX2[d], DX3[d] };
                    bool inCell    = true;
                    double p[3];
                    for (int axis = 0; axis < 3; ++axis) {
                        // Position of the cut in index units. A corner at index 3 with q = 0.4
                        // towards lower x cuts at 2.6, which lies in a cell from 2 to 3 but not in
                        // one from 3 to 4.
                        const double t = n[axis] + c[axis] * (double)q;
                        inCell         = inCell && t >= cell[axis] && t <= cell[axis] + 1;
                        p[axis]        = pos[axis] + c[axis] * (double)q * dx;
                    }
                    if (!inCell) continue;
                    bool repeated = false;
                    // The same cut can be reached from two corners or directions. Counting it
                    // twice would make two of the three points equal and the normal zero; the
                    // tolerance scales with dx so that it works on every level.
                    for (int m = 0; m < (int)ii; ++m) {
                        const double e = std::fabs(points[m][0] - p[0]) + std::fabs(points[m][1] - p[1]) +
                                         std::fabs(points[m][2] - p[2]);
                        repeated = repeated || e <= 1e-9 * dx;
                    }
                    if (repeated) continue;
                    for (int axis = 0; axis < 3; ++axis) points[(int)ii][axis] = p[axis];
                    ii += 1.0;
                }
            }
    // With fewer than three points A, B, C and D keep the caller's values, and initDistance throws
    // on the count.
    if (ii >= 3.0) finishPlane(points, A, B, C, D);
}
