// The block processor's pass against the rules applied one by one in list order: the storage
// must come out bit for bit the same, over several steps and after changes of the records, the
// node codes and the list between steps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/SlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "LBM/D3Q27System.h"

using namespace D3Q27System;

namespace
{
// Edge length of the cubic block in nodes; the sweep below runs one index over n * n * n = 1000
// nodes.
const int n = 10;

//! a block with a solid ball and a solid wall at x1 = 0; the fluid nodes next to the solid carry
//! no-slip, velocity, density and slip rules in turn (node order x3, x2, x1)
struct Block {
    SPtr<D3Q27EsoTwist3DSplittedVector> dist = std::make_shared<D3Q27EsoTwist3DSplittedVector>(n, n, n, 0.0);
    SPtr<BCArray3D> codes                    = std::make_shared<BCArray3D>(n, n, n, BCArray3D::FLUID);
    std::vector<SPtr<BCAlgorithm>> rules;
    std::vector<SPtr<BoundaryConditions>> records;

    // All random numbers come from one generator in a fixed order of draws, so two blocks built
    // with the same seed start with the same populations and link distances. The compressible flag
    // draws nothing and only reaches the rules.
    Block(bool compressible, unsigned seed)
    {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> r(-0.01, 0.01);
        std::uniform_real_distribution<float> q(0.0f, 1.0f);
        auto perturbed = [&](MbPoolVector<double> &values) {
            // The values lie between about 0.027 and 0.047 and differ from slot to slot, so a
            // population read from or written to a wrong slot shows up in the compared bytes.
            for (double &x : values) x = 1.0 / 27.0 + r(gen);
        };
        perturbed(dist->getLocalDistributions()->getDataVector());
        perturbed(dist->getNonLocalDistributions()->getDataVector());
        perturbed(dist->getZeroDistributions()->getDataVector());
        auto solid = [](int x1, int x2, int x3) {
            const double d1 = x1 - 5.5, d2 = x2 - 4.5, d3 = x3 - 5.0;
            // With these centres the ball covers x1 4 to 7, x2 3 to 6 and x3 4 to 6 without the
            // corner columns, which leaves fluid between it and the wall.
            return x1 == 0 || d1 * d1 + d2 * d2 + d3 * d3 < 4.0;
        };
        // solid and boundary nodes are apart, so one sweep marks both
        int kind = 0;
        for (int i = 0; i < n * n * n; ++i) {
            // x1 runs fastest: i = 345 gives x1 = 5, x2 = 4, x3 = 3.
            const int x1 = i % n, x2 = (i / n) % n, x3 = i / (n * n);
            if (solid(x1, x2, x3)) {
                codes->setSolid(x1, x2, x3);
                continue;
            }
            // The link test below looks one node further in each direction, so the outer layers
            // are left out; x1 = 0 need not be named because it is solid and was handled above.
            if (x1 == n - 1 || x2 == 0 || x2 == n - 1 || x3 == 0 || x3 == n - 1) continue;
            long long flags = 0;
            auto bc         = std::make_shared<BoundaryConditions>();
            for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
                const int inv = INVDIR[d];
                // The flag belongs to the direction d that comes from the solid into the node,
                // while the distance is stored under the inverse direction that points at the
                // solid. Node (1, 1, 1) has the wall on its W side, so it gets the flag for E and
                // the distance under W.
                if (solid(x1 + DX1[inv], x2 + DX2[inv], x3 + DX3[inv])) {
                    BoundaryConditions::setFlagBits(flags, d, 0);
                    bc->setQ(q(gen), inv);
                }
            }
            // Nodes without a cut link get no record and do not advance kind, so entry k in rules
            // and records has kind k % 4.
            if (flags == 0) continue;
            SPtr<BCAlgorithm> rule;
            switch (kind++ % 4) {
                case 0:
                    bc->setNoSlipBoundary(flags);
                    rule = std::make_shared<NoSlipBCAlgorithm>();
                    break;
                case 1:
                    bc->setVelocityBoundary(flags);
                    bc->setBoundaryVelocityX1(0.01f);
                    bc->setBoundaryVelocityX2(-0.02f);
                    bc->setBoundaryVelocityX3(0.005f);
                    rule = std::make_shared<VelocityBCAlgorithm>();
                    break;
                case 2:
                    bc->setDensityBoundary(flags);
                    bc->setBoundaryDensity(0.003f);
                    rule = std::make_shared<NonEqDensityBCAlgorithm>();
                    break;
                default:
                    bc->setSlipBoundary(flags);
                    bc->setNormal(1.0f, 0.0f, 0.0f);
                    rule = std::make_shared<SlipBCAlgorithm>();
                    break;
            }
            codes->setBC(x1, x2, x3, bc);
            // The storage and the node codes are shared by all rules of the block, the record
            // belongs to one rule. The records list holds the same pointer, so a later change
            // through it reaches the rule without adding it again.
            rule->setNodeIndex(x1, x2, x3);
            rule->setBcPointer(bc);
            rule->addDistributions(dist);
            rule->setCollFactor(1.6);
            rule->setCompressible(compressible);
            rule->setBcArray(codes);
            rules.push_back(rule);
            records.push_back(bc);
        }
    }

    // Joins the three population arrays into one byte string. Comparing bytes instead of doubles
    // also tells 0.0 from -0.0 and does not fail on equal NaN patterns.
    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> b;
        for (const auto *v :
             { &dist->getLocalDistributions()->getDataVector(), &dist->getNonLocalDistributions()->getDataVector(),
               &dist->getZeroDistributions()->getDataVector() }) {
            const std::size_t at = b.size();
            b.resize(at + v->size() * sizeof(double));
            std::memcpy(b.data() + at, v->data(), v->size() * sizeof(double));
        }
        return b;
    }
};

using Change = std::function<void(Block &)>;

//! steps of the processor's pass and of the rules one by one, with the change before step k
void expectSameSteps(bool compressible, const std::vector<Change> &changes)
{
    // The same seed makes the two blocks equal at the start but with separate storage, records and
    // codes, so neither side sees the writes of the other.
    Block byRule(compressible, 7u), byPass(compressible, 7u);
    BCProcessor processor;
    for (const SPtr<BCAlgorithm> &rule : byPass.rules) processor.addBC(rule);
    // Guards against a geometry that leaves almost nothing to test; the 64 nodes beside the wall
    // at x1 = 1 are enough on their own.
    ASSERT_GT(byPass.rules.size(), 40u);
    // Runs one step more than there are changes: step 0 works on the blocks as built, and change k
    // - 1 is made to both blocks before step k.
    for (std::size_t step = 0; step <= changes.size(); ++step) {
        if (step > 0) {
            changes[step - 1](byRule);
            changes[step - 1](byPass);
        }
        for (const SPtr<BCAlgorithm> &rule : byRule.rules) rule->applyBC();
        processor.applyPostCollisionBC();
        // A failed ASSERT leaves only this helper, so the caller still goes on with its next
        // compressible setting.
        ASSERT_TRUE(byRule.bytes() == byPass.bytes()) << "step " << step;
        // Both storages must be swapped after the comparison, otherwise the next step would not
        // work on the streamed populations and the two sides would drift apart.
        byRule.dist->swap();
        byPass.dist->swap();
    }
}

const Change nothing = [](Block &) {};
} // namespace

TEST(BCPass, StepsEqualTheRulesOneByOne)
{
    for (const bool compressible : { false, true }) expectSameSteps(compressible, { nothing, nothing, nothing });
}

TEST(BCPass, FollowsChangedDistancesVelocities)
{
    // Takes every third record, which reaches all four kinds because 3 and 4 share no factor. A
    // set distance from 0 to 1 moves into 0.5 to 1, for example 0.4 becomes 0.8. No addBC follows,
    // so the pass has to notice the new values by itself.
    const Change q = [](Block &b) {
        for (std::size_t k = 0; k < b.records.size(); k += 3)
            for (float &v : b.records[k]->q) v = 1.0f - 0.5f * v;
    };
    const Change velocity = [](Block &b) {
        for (const SPtr<BoundaryConditions> &bc : b.records) bc->setBoundaryVelocityX2(0.03f);
    };
    for (const bool compressible : { false, true }) expectSameSteps(compressible, { q, velocity, nothing });
}

TEST(BCPass, FollowsChangedFlagsAndNodeCodes)
{
    // a further link on some nodes of each kind, and cut links that become plain bounce-back
    const Change flags = [](Block &b) {
        // A stride of 5 over four alternating kinds visits each kind in turn. Only the word in use
        // is not 0, so the new link goes to the record's own rule.
        for (std::size_t k = 0; k < b.records.size(); k += 5) {
            BoundaryConditions &bc = *b.records[k];
            for (long long *word : { &bc.noSlipFlags, &bc.velocityFlags, &bc.densityFlags, &bc.slipFlags })
                if (*word != 0 && !BoundaryConditions::isFlagSet(*word, TNE)) {
                    BoundaryConditions::setFlagBits(*word, TNE, 0);
                    // BSW is the inverse of TNE, which keeps the pairing of flag and distance used
                    // when the block was built.
                    bc.setQ(0.3f, BSW);
                }
        }
    };
    // Starting at 1 with a stride of 4 selects the velocity records; the record before each is a
    // no-slip one, so its no-slip flags become the extra flags here.
    const Change extra = [](Block &b) {
        for (std::size_t k = 1; k < b.records.size(); k += 4)
            b.records[k]->setExtraBoundary(b.records[k - 1]->noSlipFlags | b.records[k - 1]->velocityFlags);
    };
    const Change codes = [](Block &b) {
        // The row crosses nodes that have rules, such as (8, 4, 4), and fluid neighbours of
        // others. The rules stay in the list although the codes under them changed.
        for (int x2 = 1; x2 < n - 1; ++x2) b.codes->setSolid(8, x2, 4);
        // Node (7, 7, 7) touches the ball through (6, 6, 6), so this overwrites the code of a node
        // that has a record.
        b.codes->bcindexmatrix(7, 7, 7) = BCArray3D::UNDEFINED;
    };
    for (const bool compressible : { false, true }) expectSameSteps(compressible, { flags, extra, codes, nothing });
}

TEST(BCPass, FollowsTheListAfterClearAndAdd)
{
    // There is no swap in this test: the second, shorter list works on the storage that the first
    // full pass has already changed, on both sides alike.
    Block byRule(false, 11u), byPass(false, 11u);
    BCProcessor processor;
    for (const SPtr<BCAlgorithm> &rule : byPass.rules) processor.addBC(rule);
    processor.applyPostCollisionBC();
    for (const SPtr<BCAlgorithm> &rule : byRule.rules) rule->applyBC();
    // every second rule, in reverse order
    processor.clearBC();
    std::vector<SPtr<BCAlgorithm>> kept;
    // The decrement sits in the condition because k is unsigned: a size of 3 gives 2, 1, 0 and
    // then stops. Even entries are the no-slip and density nodes, and kept mirrors the same
    // entries in the same order.
    for (std::size_t k = byPass.rules.size(); k-- > 0;)
        if (k % 2 == 0) {
            processor.addBC(byPass.rules[k]);
            kept.push_back(byRule.rules[k]);
        }
    processor.applyPostCollisionBC();
    for (const SPtr<BCAlgorithm> &rule : kept) rule->applyBC();
    EXPECT_TRUE(byRule.bytes() == byPass.bytes());
}
