#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConnectorTestKernel.h"
#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/D3Q27ETFullVectorConnector.h"
#include "LBM/D3Q27System.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"

using namespace D3Q27System;
using LocalTransmitter = TbLocalTransmitter<CbVector<double>>;

namespace
{
void expectThrowWith(const std::function<void()> &f, const std::string &text)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

//! The three raw arrays of a block's distributions, in one list: local, non-local, zero.
struct Snapshot {
    std::vector<double> local, nonLocal, zero;
    bool operator==(const Snapshot &o) const { return local == o.local && nonLocal == o.nonLocal && zero == o.zero; }
};
Snapshot snapshot(const SPtr<Block3D> &b)
{
    D3Q27EsoTwist3DSplittedVector &f = distributionsOf(b);
    return { f.getLocalDistributions()->getDataVector(), f.getNonLocalDistributions()->getDataVector(),
             f.getZeroDistributions()->getDataVector() };
}
void fill(const SPtr<Block3D> &b, double base, double step)
{
    D3Q27EsoTwist3DSplittedVector &f = distributionsOf(b);
    double v                         = base;
    for (double &x : f.getLocalDistributions()->getDataVector()) x = (v += step);
    for (double &x : f.getNonLocalDistributions()->getDataVector()) x = (v += step);
    for (double &x : f.getZeroDistributions()->getDataVector()) x = (v += step);
}

// Esoteric-twist places of a node: (array 0 local / 1 non-local, d, offset).
struct Place {
    int array, d, o1, o2, o3;
};
std::vector<Place> places()
{
    const int lo[13][3] = { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 },
                            { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
    const int no[13][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 1, 0 }, { 0, 1, 0 }, { 1, 0, 1 }, { 0, 0, 1 },
                            { 0, 1, 1 }, { 0, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 }, { 1, 0, 1 }, { 0, 0, 1 } };
    std::vector<Place> p;
    for (int d = 0; d < 13; ++d) p.push_back({ 0, d, lo[d][0], lo[d][1], lo[d][2] });
    for (int d = 0; d < 13; ++d) p.push_back({ 1, d, no[d][0], no[d][1], no[d][2] });
    return p;
}

//! What a same-level exchange in direction dir must leave in the receiving block, derived
//! node by node: each axis with a positive component reads max-1 and writes 0, a negative
//! one reads 1 and writes max, a free axis runs 1..max-1.
Snapshot expectedAfterExchange(const SPtr<Block3D> &from, const SPtr<Block3D> &to, int dir)
{
    D3Q27EsoTwist3DSplittedVector &f = distributionsOf(from);
    const int n[3] = { (int)f.getNX1(), (int)f.getNX2(), (int)f.getNX3() };
    const int c[3] = { DX1[dir], DX2[dir], DX3[dir] };
    Snapshot src = snapshot(from), result = snapshot(to);
    auto L       = [&](int x1, int x2, int x3, int d) { return 13 * (x1 + (n[0] + 1) * (x2 + (n[1] + 1) * x3)) + d; };
    auto Z       = [&](int x1, int x2, int x3) { return x1 + n[0] * (x2 + n[1] * x3); };
    int s[3], t[3];
    for (t[2] = 0; t[2] < n[2]; ++t[2])
        for (t[1] = 0; t[1] < n[1]; ++t[1])
            for (t[0] = 0; t[0] < n[0]; ++t[0]) {
                bool hit = true;
                for (int a = 0; a < 3; ++a) {
                    const int max = n[a] - 1;
                    if (c[a] > 0) {
                        hit = hit && t[a] == 0;
                        s[a] = max - 1;
                    } else if (c[a] < 0) {
                        hit = hit && t[a] == max;
                        s[a] = 1;
                    } else {
                        hit  = hit && t[a] >= 1 && t[a] <= max - 1;
                        s[a] = t[a];
                    }
                }
                if (!hit) continue;
                for (const Place &p : places()) {
                    std::vector<double> &r       = p.array == 0 ? result.local : result.nonLocal;
                    const std::vector<double> &v = p.array == 0 ? src.local : src.nonLocal;
                    r[L(t[0] + p.o1, t[1] + p.o2, t[2] + p.o3, p.d)] = v[L(s[0] + p.o1, s[1] + p.o2, s[2] + p.o3, p.d)];
                }
                result.zero[Z(t[0], t[1], t[2])] = src.zero[Z(s[0], s[1], s[2])];
            }
    return result;
}

size_t changedPlaces(const Snapshot &a, const Snapshot &b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.local.size(); ++i) n += a.local[i] != b.local[i];
    for (size_t i = 0; i < a.nonLocal.size(); ++i) n += a.nonLocal[i] != b.nonLocal[i];
    for (size_t i = 0; i < a.zero.size(); ++i) n += a.zero[i] != b.zero[i];
    return n;
}

size_t recordsOf(int dir, const int n[3])
{
    size_t r = 1;
    if (DX1[dir] == 0) r *= std::max(n[0] - 2, 0);
    if (DX2[dir] == 0) r *= std::max(n[1] - 2, 0);
    if (DX3[dir] == 0) r *= std::max(n[2] - 2, 0);
    return r;
}
} // namespace

class SameLevelExchange : public ::testing::TestWithParam<std::array<int, 3>>
{
};

// Every direction on non-cubic blocks: the direct copy and the vector path through local
// transmitters change exactly the ghost places of the receiving block, to the source values.
TEST_P(SameLevelExchange, AllDirectionsDirectAndVectorPathAgree)
{
    const std::array<int, 3> n = GetParam();
    for (int dir = FSTARTDIR; dir <= FENDDIR; ++dir) {
        SCOPED_TRACE("dir " + std::to_string(dir));
        SPtr<Block3D> from = blockWithKernel(1, 1, 1, n[0], n[1], n[2]);
        SPtr<Block3D> to   = blockWithKernel(1 + DX1[dir], 1 + DX2[dir], 1 + DX3[dir], n[0], n[1], n[2]);
        fill(from, 1000.0, 1.0);
        fill(to, -1.0, -1.0);
        const Snapshot fromBefore = snapshot(from), toBefore = snapshot(to);
        const Snapshot expected   = expectedAfterExchange(from, to, dir);
        EXPECT_EQ(changedPlaces(toBefore, expected), 27 * recordsOf(dir, n.data()));

        D3Q27ETFullDirectConnector direct(from, to, dir);
        direct.init();
        direct.sendVectors();
        EXPECT_TRUE(snapshot(to) == expected);
        EXPECT_TRUE(snapshot(from) == fromBefore);

        // the same exchange through two vector connectors and crosswise local transmitters
        fill(to, -1.0, -1.0);
        VectorTransmitterPtr t1(new LocalTransmitter()), t2(new LocalTransmitter());
        D3Q27ETFullVectorConnector sending(from, t1, t2, dir);
        D3Q27ETFullVectorConnector receiving(to, t2, t1, INVDIR[dir]);
        sending.init();
        receiving.init();
        sending.sendTransmitterDataSize();
        receiving.sendTransmitterDataSize();
        sending.receiveTransmitterDataSize();
        receiving.receiveTransmitterDataSize();
        for (auto *c : { &sending, &receiving }) {
            c->prepareForReceive();
            c->prepareForSend();
        }
        sending.fillSendVectors();
        sending.sendVectors();
        receiving.receiveVectors();
        receiving.distributeReceiveVectors();
        EXPECT_TRUE(snapshot(to) == expected);
        EXPECT_TRUE(snapshot(from) == fromBefore);

        // vector length: the free axes count max, of which max - 1 nodes are filled
        size_t length = 27;
        if (DX1[dir] == 0) length *= n[0] - 1;
        if (DX2[dir] == 0) length *= n[1] - 1;
        if (DX3[dir] == 0) length *= n[2] - 1;
        ASSERT_EQ(t1->getData().size(), length);
        for (size_t i = 27 * recordsOf(dir, n.data()); i < length; ++i) EXPECT_EQ(t1->getData()[i], 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Connectors, SameLevelExchange,
                         ::testing::Values(std::array<int, 3>{ { 6, 5, 4 } }, std::array<int, 3>{ { 4, 3, 2 } }));

TEST(D3Q27ETFullVectorConnector, FaceOfTenNodesSizesAndFillsAsTheFormatSays)
{
    SPtr<Block3D> b = blockWithKernel(0, 0, 0, 10, 10, 10);
    fill(b, 0.0, 0.5);
    VectorTransmitterPtr s(new LocalTransmitter()), r(new LocalTransmitter());
    D3Q27ETFullVectorConnector c(b, s, r, E);
    c.init();
    ASSERT_EQ(s->getData().size(), 2187u);
    c.fillSendVectors();
    // record k holds node (8, 1 + k % 8, 1 + k / 8); compare one record by node reads
    D3Q27EsoTwist3DSplittedVector &f = distributionsOf(b);
    const int k = 13, x2 = 1 + k % 8, x3 = 1 + k / 8;
    const auto &L = *f.getLocalDistributions();
    const auto &N = *f.getNonLocalDistributions();
    EXPECT_EQ(s->getData()[27 * k + 0], L(0, 8, x2, x3));     // E at the node
    EXPECT_EQ(s->getData()[27 * k + 4], L(4, 9, x2, x3));     // NW one node east
    EXPECT_EQ(s->getData()[27 * k + 13], N(0, 9, x2, x3));    // W one node east
    EXPECT_EQ(s->getData()[27 * k + 22], N(9, 9, x2 + 1, x3 + 1)); // BSW
    EXPECT_EQ(s->getData()[27 * k + 26], (*f.getZeroDistributions())(8, x2, x3));
    for (size_t i = 27 * 64; i < 2187; ++i) ASSERT_EQ(s->getData()[i], 0.0);
}

TEST(Connectors, Refusals)
{
    SPtr<Block3D> b = blockWithKernel(0, 0, 0, 5, 5, 5);
    VectorTransmitterPtr s(new LocalTransmitter()), r(new LocalTransmitter()), none;

    D3Q27ETFullDirectConnector rest(b, b, ZERO);
    rest.init();
    expectThrowWith([&] { rest.sendVectors(); }, "unknown dir");

    expectThrowWith([&] { D3Q27ETFullVectorConnector(b, s, r, ZERO).init(); }, "ZERO not allowed");
    expectThrowWith([&] { D3Q27ETFullVectorConnector(b, s, r, 27).init(); }, "unknown sendDir");
    expectThrowWith([&] { D3Q27ETFullVectorConnector(b, s, none, E); }, "sender or receiver == NULL!!");
    expectThrowWith([&] { D3Q27ETFullVectorConnector(b, none, r, E); }, "sender or receiver == NULL!!");
    expectThrowWith([&] { D3Q27ETFullVectorConnector(SPtr<Block3D>(), s, r, E); }, "sender or receiver == NULL!!");

    // a received vector too short for the records is refused
    D3Q27ETFullVectorConnector c(b, s, r, N);
    c.init();
    r->getData().resize(27 * 9 - 1);
    expectThrowWith([&] { c.distributeReceiveVectors(); }, "shorter than the 243 values");
}

namespace
{
class PlainArray final : public DistributionArray3D
{
public:
    size_t getNX1() const override { return 3; }
    size_t getNX2() const override { return 3; }
    size_t getNX3() const override { return 3; }
    void getDistribution(LBMReal *const, size_t, size_t, size_t) override {}
    void setDistribution(const LBMReal *const, size_t, size_t, size_t) override {}
    void getDistributionInv(LBMReal *const, size_t, size_t, size_t) override {}
    void setDistributionInv(const LBMReal *const, size_t, size_t, size_t) override {}
    void setDistributionForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long) override {}
    void setDistributionForDirection(LBMReal, size_t, size_t, size_t, int) override {}
    LBMReal getDistributionInvForDirection(size_t, size_t, size_t, int) override { return 0; }
    void setDistributionInvForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long) override {}
    void setDistributionInvForDirection(LBMReal, size_t, size_t, size_t, unsigned long) override {}
    LBMReal getDistributionForDirection(size_t, size_t, size_t, int) override { return 0; }
    void swap() override {}
};
} // namespace

TEST(Connectors, BlocksWithoutKernelOrWithAnotherLayoutAreNamed)
{
    SPtr<Block3D> good = blockWithKernel(0, 0, 0, 5, 5, 5);
    SPtr<Block3D> bare(new Block3D(7, 0, 0, 0));
    SPtr<Block3D> plain = blockWithKernel(8, 0, 0, 3, 3, 3);
    plain->getKernel()->getDataSet()->setFdistributions(SPtr<DistributionArray3D>(new PlainArray()));
    VectorTransmitterPtr s(new LocalTransmitter()), r(new LocalTransmitter());

    for (const SPtr<Block3D> &bad : { bare, plain }) {
        expectThrowWith([&] { D3Q27ETFullDirectConnector(good, bad, E).init(); }, bad->toString());
        expectThrowWith([&] { D3Q27ETFullDirectConnector(bad, good, E).init(); }, bad->toString());
        expectThrowWith([&] { D3Q27ETFullVectorConnector(bad, s, r, E).init(); }, bad->toString());
    }
}

TEST(Connectors, LocalAndRemoteAnswers)
{
    SPtr<Block3D> b = blockWithKernel(0, 0, 0, 4, 4, 4);
    D3Q27ETFullDirectConnector direct(b, b, E);
    EXPECT_TRUE(direct.isLocalConnector());
    EXPECT_FALSE(direct.isRemoteConnector());
    EXPECT_FALSE(direct.isInterpolationConnectorCF());
    EXPECT_FALSE(direct.isInterpolationConnectorFC());
    EXPECT_EQ(direct.getSendDir(), E);

    VectorTransmitterPtr l1(new LocalTransmitter()), l2(new LocalTransmitter());
    D3Q27ETFullVectorConnector local(b, l1, l2, W);
    EXPECT_FALSE(local.isRemoteConnector());
    EXPECT_TRUE(local.isLocalConnector());
    EXPECT_FALSE(local.isInterpolationConnectorCF());

    auto pool = TbCbVectorMpiPool<double>::createTbCbVectorMpiPool("connector-test", 0, 99, MPI_COMM_WORLD, 10);
    VectorTransmitterPtr mpiSender(new TbCbVectorSenderMpiPool<double>("s", pool.get()));
    VectorTransmitterPtr mpiReceiver(new TbCbVectorReceiverMpiPool<double>("r", pool.get()));
    pool.reset();
    EXPECT_TRUE(D3Q27ETFullVectorConnector(b, mpiSender, l2, W).isRemoteConnector());
    EXPECT_TRUE(D3Q27ETFullVectorConnector(b, l1, mpiReceiver, W).isRemoteConnector());
    EXPECT_FALSE(D3Q27ETFullVectorConnector(b, l1, mpiReceiver, W).isLocalConnector());
}
