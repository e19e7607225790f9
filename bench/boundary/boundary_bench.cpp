// Boundary pass on one 32^3 block: a sphere of fluid in solid, every fluid node next to the
// solid carries the rule on its links to it, applied by the block's processor. Prints, per rule,
// a digest of the whole storage after one pass (several wall distances and flag sets), then the
// time of the no-slip and velocity passes, by the processor and node by node.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/EqDensityBCAlgorithm.h"
#include "BoundaryConditions/HighViscosityNoSlipBCAlgorithm.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/NonReflectingOutflowBCAlgorithm.h"
#include "BoundaryConditions/SlipBCAlgorithm.h"
#include "BoundaryConditions/ThinWallBCProcessor.h"
#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "BoundaryConditions/VelocityWithDensityBCAlgorithm.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "LBM/D3Q27System.h"

using namespace D3Q27System;

namespace
{
// The sphere is centred at 15.5 on each axis with radius 13.5, both derived from this size, so its
// fluid nodes reach from index 3 to 28 along an axis and the neighbours of a fluid node stay
// inside 0..31.
const int n = 32;

// Selects which setter of BoundaryConditions receives the link flags of a node; several rules
// share one kind.
enum class Flags { NOSLIP, SLIP, VELOCITY, DENSITY };

//! q of the links: 0 random, 1 near the node, 2 near the solid node, 3 one half
float wallDistance(int qSet, std::mt19937 &gen)
{
    std::uniform_real_distribution<float> r(0.0f, 1.0f);
    switch (qSet) {
        case 1: return 0.01f + 0.05f * r(gen);
        // Gives 0.95 up to about 1.0. Case 3 is the one choice that draws nothing from the
        // generator, so the draws that follow it in the block are shifted against the other q
        // sets.
        case 2: return 0.95f + 0.05f * r(gen);
        case 3: return 0.5f;
        default: return r(gen);
    }
}

// One self-contained test case. The constructor fills the storage with noise, marks the solid and
// makes one configured clone of the prototype per boundary node; pass() then changes the storage
// in place and digest() reads it. Nothing resets the storage, so a second pass starts from what
// the first one left.
struct Block {
    SPtr<D3Q27EsoTwist3DSplittedVector> dist;
    SPtr<BCArray3D> codes;
    std::vector<SPtr<BCAlgorithm>> rules;
    SPtr<BCProcessor> processor;

    //! flagSet 0: the links to the solid; 1: besides, random further links
    Block(const BCAlgorithm &proto, Flags kind, int qSet, int flagSet, bool compressible, unsigned seed)
    {
        // A single generator feeds the noise first and the links and wall distances afterwards, so
        // adding, removing or reordering a draw changes what follows and with it the digests.
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> r(-0.01, 0.01);
        dist  = std::make_shared<D3Q27EsoTwist3DSplittedVector>(n, n, n, 0.0);
        codes = std::make_shared<BCArray3D>(n, n, n, BCArray3D::FLUID);
        // The whole storage is filled, solid and outermost nodes included, with values between
        // about 0.027 and 0.047. Each slot differs from its neighbours, so a rule that reads or
        // writes a wrong slot is likely to show in the digest.
        for (auto *v :
             { &dist->getLocalDistributions()->getDataVector(), &dist->getNonLocalDistributions()->getDataVector(),
               &dist->getZeroDistributions()->getDataVector() })
            for (double &x : *v) x = 1.0 / 27.0 + r(gen);
        const double c = 0.5 * (n - 1), radius = 0.5 * n - 2.5;
        // Tests the geometry rather than the codes array, so it accepts any index. On the middle
        // line (x2 = x3 = 15) node x1 = 28 gives 156.25 + 0.5 = 156.75 and is fluid, while x1 = 29
        // gives 182.75, above 182.25, and is solid.
        auto solid = [&](int x1, int x2, int x3) {
            const double d1 = x1 - c, d2 = x2 - c, d3 = x3 - c;
            return d1 * d1 + d2 * d2 + d3 * d3 > radius * radius;
        };
        for (int x3 = 0; x3 < n; ++x3)
            for (int x2 = 0; x2 < n; ++x2)
                for (int x1 = 0; x1 < n; ++x1)
                    if (solid(x1, x2, x3)) codes->setSolid(x1, x2, x3);
        // Six equally likely values compared with 0 below: a further link is flagged with a chance
        // of one in six.
        std::uniform_int_distribution<int> coin(0, 5);
        for (int x3 = 1; x3 < n - 1; ++x3)
            for (int x2 = 1; x2 < n - 1; ++x2)
                for (int x1 = 1; x1 < n - 1; ++x1) {
                    if (solid(x1, x2, x3)) continue;
                    long long flags = 0;
                    auto bc         = std::make_shared<BoundaryConditions>();
                    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
                        // The flag goes to direction d, but the solid neighbour and the wall
                        // distance belong to the opposite direction inv. With d = E, the neighbour
                        // tested is the one towards W, bit E is set and q is stored under W.
                        // Swapping the two would flag the links on the far side of the node.
                        const int inv      = INVDIR[d];
                        const bool toSolid = solid(x1 + DX1[inv], x2 + DX2[inv], x3 + DX3[inv]);
                        // The order of the conditions matters: the coin is drawn only in flag set
                        // 1, for a link that does not meet the solid, once the node already has a
                        // flag. A node without solid neighbours therefore never becomes a boundary
                        // node through the coin.
                        if (toSolid || (flagSet == 1 && flags != 0 && coin(gen) == 0)) {
                            BoundaryConditions::setFlagBits(flags, d, 0);
                            bc->setQ(wallDistance(qSet, gen), inv);
                        }
                    }
                    if (flags == 0) continue;
                    // The links and distances are drawn before this choice, so rules of different
                    // kinds get the same ones for equal seed, q set and flag set.
                    switch (kind) {
                        case Flags::NOSLIP: bc->setNoSlipBoundary(flags); break;
                        case Flags::SLIP:
                            bc->setSlipBoundary(flags);
                            // The offset from the centre over the radius points outwards, from the
                            // fluid towards the solid.
                            bc->setNormal((float)((x1 - c) / radius), (float)((x2 - c) / radius),
                                          (float)((x3 - c) / radius));
                            break;
                        case Flags::VELOCITY:
                            bc->setVelocityBoundary(flags);
                            bc->setBoundaryVelocityX1(0.01f);
                            bc->setBoundaryVelocityX2(-0.02f);
                            bc->setBoundaryVelocityX3(0.005f);
                            break;
                        case Flags::DENSITY: {
                            // the density rules need a flagged face
                            bool face = false;
                            for (int d = E; d <= B; ++d) face = face || BoundaryConditions::isFlagSet(flags, d);
                            // This continues the x1 loop, not the switch: a node with only edge or
                            // corner links gets neither a boundary condition nor a rule, so
                            // density blocks can have fewer boundary nodes than the others.
                            if (!face) continue;
                            bc->setDensityBoundary(flags);
                            bc->setBoundaryDensity(0.003f);
                            break;
                        }
                    }
                    codes->setBC(x1, x2, x3, bc);
                    // The node index and the boundary condition are held by the rule, hence one
                    // clone per node. The cast is there because clone() is called on a prototype
                    // that is const here.
                    SPtr<BCAlgorithm> rule = const_cast<BCAlgorithm &>(proto).clone();
                    rule->setNodeIndex(x1, x2, x3);
                    rule->setBcPointer(bc);
                    rule->addDistributions(dist);
                    rule->setCollFactor(1.6);
                    rule->setCompressible(compressible);
                    rule->setBcArray(codes);
                    rules.push_back(rule);
                }
    }

    //! the block's processor, as the time loop runs it
    void pass()
    {
        // Built on the first pass from the rules present then; a rule added to the vector later
        // would not reach the processor. In the timing this cost falls into the first repetition
        // only, so the minimum leaves it out when there are two or more.
        if (!processor) {
            // Looking at the first rule is enough, since all rules of a block are clones of one
            // prototype.
            const bool thinWall = !rules.empty() && rules.front()->getType() == ThinWallNoSlipBCAlgorithm::TYPE;
            processor           = thinWall ? std::make_shared<ThinWallBCProcessor>() : std::make_shared<BCProcessor>();
            for (const SPtr<BCAlgorithm> &rule : rules) processor->addBC(rule);
        }
        // Both phases run back to back, with no collision or swap between them.
        processor->applyPreCollisionBC();
        processor->applyPostCollisionBC();
    }

    // Hashes bytes in the manner of FNV-1a, xor first and then multiply, with the product wrapping
    // modulo 2^64. It works on bit patterns, so a change in the last bit of one value counts, and
    // even 0.0 and -0.0 differ. The order of the three arrays is part of the result.
    std::uint64_t digest() const
    {
        std::uint64_t h = 1469598103934665603ull;
        for (const auto *v :
             { &dist->getLocalDistributions()->getDataVector(), &dist->getNonLocalDistributions()->getDataVector(),
               &dist->getZeroDistributions()->getDataVector() })
            for (const double x : *v) {
                std::uint64_t bits;
                std::memcpy(&bits, &x, sizeof bits);
                for (int b = 0; b < 8; ++b) {
                    // Shifting takes the low byte first whatever the byte order of the machine.
                    h ^= (bits >> (8 * b)) & 0xff;
                    h *= 1099511628211ull;
                }
            }
        return h;
    }
};

struct Rule {
    const char *name;
    std::shared_ptr<BCAlgorithm> proto;
    // Has to suit the prototype, as it decides which flags and boundary values the nodes carry.
    Flags kind;
};
} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number gives 0 from atoi and is raised to 1, as are negative counts.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    // The timing below picks entries 0 and 4 by position, and the combined digest depends on the
    // order, so inserting or moving a rule affects both.
    const Rule rules[] = {
        { "NoSlip", std::make_shared<NoSlipBCAlgorithm>(), Flags::NOSLIP },
        { "HighViscosityNoSlip", std::make_shared<HighViscosityNoSlipBCAlgorithm>(), Flags::NOSLIP },
        { "ThinWallNoSlip", std::make_shared<ThinWallNoSlipBCAlgorithm>(), Flags::NOSLIP },
        { "Slip", std::make_shared<SlipBCAlgorithm>(), Flags::SLIP },
        { "Velocity", std::make_shared<VelocityBCAlgorithm>(), Flags::VELOCITY },
        { "VelocityWithDensity", std::make_shared<VelocityWithDensityBCAlgorithm>(), Flags::VELOCITY },
        { "EqDensity", std::make_shared<EqDensityBCAlgorithm>(), Flags::DENSITY },
        { "NonEqDensity", std::make_shared<NonEqDensityBCAlgorithm>(), Flags::DENSITY },
        { "NonReflectingOutflow", std::make_shared<NonReflectingOutflowBCAlgorithm>(), Flags::DENSITY },
    };
    std::uint64_t all = 0;
    for (const Rule &rule : rules)
        for (int qSet = 0; qSet < 4; ++qSet)
            for (int flagSet = 0; flagSet < 2; ++flagSet)
                for (int compressible = 0; compressible < 2; ++compressible) {
                    // The seed depends on the q set and flag set only: q set 3 with flag set 1
                    // gives 1234 + 51 + 5 = 1290. The compressible and incompressible runs of a
                    // rule thus start from identical storage and links.
                    Block block(*rule.proto, rule.kind, qSet, flagSet, compressible != 0,
                                1234u + 17u * (unsigned)qSet + 5u * (unsigned)flagSet);
                    block.pass();
                    const std::uint64_t h = block.digest();
                    // Multiplying before adding makes the total depend on the order of the 144
                    // cases, not just on their values.
                    all                   = all * 31u + h;
                    std::printf("digest %-22s q%d flags%d comp%d %016llx\n", rule.name, qSet, flagSet, compressible,
                                (unsigned long long)h);
                }
    std::printf("digest all %016llx\n", (unsigned long long)all);

    // timing: best of the repetitions, the block's processor and each node's own applyBC in turn
    for (const int r : { 0, 4 }) {
        // Both timed variants share this block, so the node by node passes continue on the storage
        // the processor passes left.
        Block block(*rules[r].proto, rules[r].kind, 0, 0, false, 99u);
        const int nodes = (int)block.rules.size();
        for (const bool byProcessor : { true, false }) {
            double best = 1e30;
            for (int k = 0; k < repetitions; ++k) {
                const auto t0 = std::chrono::steady_clock::now();
                if (byProcessor)
                    block.pass();
                else
                    for (const SPtr<BCAlgorithm> &rule : block.rules) rule->applyBC();
                const auto t1 = std::chrono::steady_clock::now();
                best          = std::min(best, std::chrono::duration<double>(t1 - t0).count());
            }
            // The best time is in seconds: 5e-5 s over 2000 nodes, for instance, would print as
            // 50.0 us and 25.0 ns per node.
            std::printf("%s pass (%s), 32^3 block, %d boundary nodes: %.1f us (best of %d), %.1f ns per node\n",
                        rules[r].name, byProcessor ? "processor" : "node by node", nodes, best * 1e6, repetitions,
                        best * 1e9 / nodes);
        }
    }
    return 0;
}
