/*
 * Checks the boundary record: its flag words, link distances and wall velocity terms. Each flag
 * word holds two bits per direction, and the stored field is the option plus one, so that 0 can
 * mean no flag. Queries combine the words of the different rules, and the tests fix which words
 * each query counts. Bad arguments are covered too, some ending in an exception and one in a stop
 * of the process.
 */
#include <gtest/gtest.h>

#include <string>

#include "BoundaryConditions/BoundaryConditions.h"
#include "LBM/D3Q27System.h"
#include "support/ThrownMessage.h"

TEST(BCRecord, NewRecordHasNothing)
{
    BoundaryConditions bc;
    EXPECT_FALSE(bc.hasBoundaryCondition());
    EXPECT_TRUE(bc.isEmpty());
    EXPECT_EQ(bc.getBcAlgorithmType(), 255);
    for (int d = 0; d < 26; ++d) {
        // -999 marks a link distance that was never set.
        EXPECT_EQ(bc.getQ(d), -999.0f);
        EXPECT_FALSE(bc.hasBoundaryConditionFlag(d));
    }
    // The flag words and the names below are expected as lists of four; the extra flags are not
    // among them.
    EXPECT_EQ(bc.getBCFlags(), (std::vector<long long>{ 0, 0, 0, 0 }));
    EXPECT_EQ(bc.getBCNames(), (std::vector<std::string>{ "NoSlipBC", "SlipBC", "VelocityBC", "DensityBC" }));
}

struct FlagCase {
    int direction;
    short option;
    long long expectedField;
};

TEST(BCRecord, FlagBitTable)
{
    // Covers the first and last direction and two between. Direction 25 uses bits 50 and 51, which
    // only a 64-bit word can hold.
    const FlagCase cases[] = { { 0, 0, 1 }, { 0, 2, 3 }, { 7, 1, 2 }, { 13, 2, 3 }, { 25, 0, 1 }, { 25, 2, 3 } };
    for (const auto &c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + " option " + std::to_string(c.option));
        // neighbours preset to all ones, the field itself to another option
        long long word = ~0LL;
        // Putting another option in first proves that the old field is cleared: option 0 over
        // option 1 would otherwise give 2 | 1 = 3 instead of 1.
        BoundaryConditions::setFlagBits(word, c.direction, short((c.option + 1) % 3));
        BoundaryConditions::setFlagBits(word, c.direction, c.option);
        EXPECT_EQ((word >> (2 * c.direction)) & BoundaryConditions::maxOptionVal, c.expectedField);
        // Filling the tested field with ones must give all ones again, which holds only if no
        // neighbouring bit was cleared.
        EXPECT_EQ(word | (3LL << (2 * c.direction)), ~0LL) << "other fields touched";

        long long fresh = 0;
        BoundaryConditions::setFlagBits(fresh, c.direction, c.option);
        // Direction 7 with option 1 gives 2 << 14 = 32768 in an empty word.
        EXPECT_EQ(fresh, c.expectedField << (2 * c.direction));
    }
}

TEST(BCRecord, OptionThreeRefusedWordKept)
{
    long long word = 0;
    BoundaryConditions::setFlagBits(word, 4, 1);
    const long long before = word;
    // Option 3 would need the field value 4, a third bit that belongs to the next direction. The
    // word must still be 2 << 8 = 512 after the exception.
    EXPECT_TRUE(throwsWith([&] { BoundaryConditions::setFlagBits(word, 4, 3); }, ubMessage("error: option > 2")));
    EXPECT_EQ(word, before);
}

TEST(BCRecord, QueriesOverTheFlagWords)
{
    BoundaryConditions bc;
    bc.setNoSlipBoundaryFlag(D3Q27System::W);
    EXPECT_TRUE(bc.hasBoundaryCondition());
    EXPECT_TRUE(bc.isEmpty()); // AND of the four words is still 0
    EXPECT_TRUE(bc.hasBoundaryConditionFlag(D3Q27System::W));
    EXPECT_FALSE(bc.hasBoundaryConditionFlag(D3Q27System::E));

    bc.setSlipBoundaryFlag(D3Q27System::W);
    bc.setVelocityBoundaryFlag(D3Q27System::W);
    // With three words set for W the AND is still 0; only the density flag makes all four share a
    // bit, and isEmpty turns false.
    EXPECT_TRUE(bc.isEmpty());
    bc.setDensityBoundaryFlag(D3Q27System::W);
    EXPECT_FALSE(bc.isEmpty());

    BoundaryConditions extra;
    extra.setExtraBoundaryFlag(D3Q27System::TNE);
    // The extra flags count as a boundary condition in both queries, although getBCFlags does not
    // report them.
    EXPECT_TRUE(extra.hasBoundaryCondition());
    EXPECT_TRUE(extra.hasBoundaryConditionFlag(D3Q27System::TNE));
    EXPECT_EQ(extra.getBCFlags(), (std::vector<long long>{ 0, 0, 0, 0 }));
}

TEST(BCRecordDeathTest, FlagOutsideDirectionsStops)
{
    BoundaryConditions bc;
    // the report names the place of the check, not that of the reporting helper
    EXPECT_DEATH(bc.hasBoundaryConditionFlag(26),
                 "BoundaryConditions\\.cpp:[0-9]+: in hasBoundaryConditionFlag: check failed: "
                 "direction >= D3Q27System::FSTARTDIR");
}

TEST(BCRecord, VelocityOverAllDirections)
{
    BoundaryConditions bc;
    const float u[3] = { 0.1f, -0.02f, 0.03f };
    bc.setBoundaryVelocityX1(u[0]);
    bc.setBoundaryVelocityX2(u[1]);
    bc.setBoundaryVelocityX3(u[2]);
    for (int d = 0; d < 26; ++d) {
        const double cu = D3Q27System::DX1[d] * u[0] + D3Q27System::DX2[d] * u[1] + D3Q27System::DX3[d] * u[2];
        // The number of non-zero components tells face, edge and corner directions apart. The
        // factor is six times the lattice weight, for a face 6 * 2/27 = 4/9.
        const int nonZero =
            std::abs(D3Q27System::DX1[d]) + std::abs(D3Q27System::DX2[d]) + std::abs(D3Q27System::DX3[d]);
        const double k = nonZero == 1 ? 4.0 / 9.0 : nonZero == 2 ? 1.0 / 9.0 : 1.0 / 36.0;
        EXPECT_NEAR(bc.getBoundaryVelocity(d), k * cu, 1e-8) << "direction " << d;
        EXPECT_NEAR(k, 6.0 * D3Q27System::WEIGTH[d], 1e-15);
    }

    // velocity along x1 only
    BoundaryConditions bx;
    bx.setBoundaryVelocityX1(0.1f);
    EXPECT_FLOAT_EQ(bx.getBoundaryVelocity(D3Q27System::E), 0.1f * 4.f / 9.f);
    EXPECT_FLOAT_EQ(bx.getBoundaryVelocity(D3Q27System::SW), -0.1f / 9.f);
    EXPECT_FLOAT_EQ(bx.getBoundaryVelocity(D3Q27System::BSE), 0.1f / 36.f);
    // These directions have no x1 component, so a velocity along x1 adds nothing to them.
    for (int d : { D3Q27System::N, D3Q27System::S, D3Q27System::T, D3Q27System::B, D3Q27System::TN, D3Q27System::BS,
                   D3Q27System::BN, D3Q27System::TS })
        EXPECT_EQ(bx.getBoundaryVelocity(d), 0.0f);

    // Both ends outside the range throw here, unlike the flag query, which stops the process.
    for (int d : { 26, -1 }) {
        EXPECT_TRUE(throwsWith([&] { bc.getBoundaryVelocity(d); }, ubMessage("unknown error")));
    }
}
