/*
 * Checks the node matrix of BCArray3D together with its list of boundary records. A node's code is
 * either a mark for its kind, such as FLUID or SOLID, or the index of its record in bcvector.
 * Setting a record takes a slot, and overwriting or deleting it empties the slot and notes its
 * index in indexContainer for reuse. The tests follow these three containers through such changes
 * and then check the counts, resizing and the printed text.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"

namespace
{
// Each call makes a separate record, so comparing pointers tells which one a node holds.
SPtr<BoundaryConditions> newBC() { return std::make_shared<BoundaryConditions>(); }
} // namespace

TEST(BCArray3D, ConstructionFillsCodes)
{
    BCArray3D undefinedArray(2, 3, 4);
    EXPECT_EQ(undefinedArray.getBcindexmatrixDataVector().size(), 24u);
    EXPECT_EQ(undefinedArray.getNumberOfUndefinedEntries(), 24u);

    BCArray3D fluidArray(2, 3, 4, BCArray3D::FLUID);
    EXPECT_EQ(fluidArray.getNumberOfFluidWithoutBCEntries(), 24u);

    BCArray3D zero(2, 0, 4, BCArray3D::FLUID);
    EXPECT_TRUE(zero.getBcindexmatrixDataVector().empty());

    // Valid indices run from 0 to the extent minus one in each direction; 2, 3 and 4 are each one
    // too far.
    EXPECT_TRUE(fluidArray.validIndices(1, 2, 3));
    EXPECT_FALSE(fluidArray.validIndices(2, 0, 0));
    EXPECT_FALSE(fluidArray.validIndices(0, 3, 0));
    EXPECT_FALSE(fluidArray.validIndices(0, 0, 4));
}

TEST(BCArray3D, SlotSequenceReusesReleasedSlots)
{
    BCArray3D a(3, 3, 3, BCArray3D::FLUID);
    auto bc0 = newBC(), bc1 = newBC();
    a.setBC(0, 0, 0, bc0);
    a.setBC(1, 0, 0, bc1);
    EXPECT_EQ(a.getCode(0, 0, 0), 0);
    EXPECT_EQ(a.getCode(1, 0, 0), 1);
    EXPECT_EQ(a.getBCVectorSize(), 2u);
    EXPECT_EQ(a.getBC(1, 0, 0), bc1);

    // Overwriting a record node empties slot 0 but does not shrink bcvector, since moving the
    // other records would make the code 1 at (1, 0, 0) wrong.
    a.setSolid(0, 0, 0);
    EXPECT_EQ(a.getCode(0, 0, 0), BCArray3D::SOLID);
    EXPECT_FALSE(a.bcvector[0]);
    EXPECT_EQ(a.indexContainer, std::vector<int>{ 0 });

    auto bc2 = newBC();
    a.setBC(2, 2, 2, bc2);
    EXPECT_EQ(a.getCode(2, 2, 2), 0);
    EXPECT_TRUE(a.indexContainer.empty());
    EXPECT_EQ(a.getBCVectorSize(), 2u);

    // two releases: the last released slot is taken first
    a.setFluid(1, 0, 0);
    // The releases push 1 and then 0. Slots are taken from the back, so the next record gets 0 and
    // the one after it 1, and bcvector stays at two entries.
    a.setUndefined(2, 2, 2);
    EXPECT_EQ(a.indexContainer, (std::vector<int>{ 1, 0 }));
    a.setBC(0, 1, 0, newBC());
    EXPECT_EQ(a.getCode(0, 1, 0), 0);
    a.setBC(0, 2, 0, newBC());
    EXPECT_EQ(a.getCode(0, 2, 0), 1);
    EXPECT_EQ(a.getBCVectorSize(), 2u);

    // setFluid on a solid node changes only the code
    a.setFluid(0, 0, 0);
    EXPECT_EQ(a.getCode(0, 0, 0), BCArray3D::FLUID);
    EXPECT_TRUE(a.indexContainer.empty());
}

TEST(BCArray3D, SetBCOnANodeWithARecord)
{
    BCArray3D a(2, 2, 2, BCArray3D::FLUID);
    auto first = newBC();
    a.setBC(0, 0, 0, newBC());
    a.setBC(1, 1, 1, first);
    a.setBC(1, 1, 1, first);
    EXPECT_EQ(a.getCode(1, 1, 1), 1);
    EXPECT_EQ(a.getBCVectorSize(), 2u);
    EXPECT_TRUE(a.indexContainer.empty());

    auto second = newBC();
    // A node that already has a record keeps its slot: the pointer is exchanged in place, code 1
    // stays, and nothing is released or appended.
    a.setBC(1, 1, 1, second);
    EXPECT_EQ(a.getCode(1, 1, 1), 1);
    EXPECT_EQ(a.getBC(1, 1, 1), second);
    EXPECT_EQ(a.getBCVectorSize(), 2u);
    EXPECT_TRUE(a.indexContainer.empty());
}

TEST(BCArray3D, DeleteBCLeavesNoCodeOnAFreedSlot)
{
    BCArray3D a(2, 2, 2, BCArray3D::FLUID);
    auto kept = newBC();
    a.setBC(0, 0, 0, kept);
    a.deleteBC(0, 0, 0);
    EXPECT_LT(a.getCode(0, 0, 0), 0);
    EXPECT_FALSE(a.getBC(0, 0, 0));
    // the freed slot goes to another node; the first one must not share it
    auto other = newBC();
    // Slot 0 is handed out again here. Had (0, 0, 0) kept code 0 after deleteBC, it would now
    // return this record, and the count below would be 2.
    a.setBC(1, 0, 0, other);
    EXPECT_EQ(a.getCode(1, 0, 0), 0);
    EXPECT_NE(a.getBC(0, 0, 0), other);
    EXPECT_EQ(a.getNumberOfBCEntries(), 1u);

    // deleteBC on a node without record changes nothing
    a.setSolid(1, 1, 1);
    a.deleteBC(1, 1, 1);
    EXPECT_EQ(a.getCode(1, 1, 1), BCArray3D::SOLID);
    EXPECT_TRUE(a.indexContainer.empty());

    a.deleteBCAndSetType(1, 0, 0, BCArray3D::INTERFACECF);
    EXPECT_EQ(a.getCode(1, 0, 0), BCArray3D::INTERFACECF);
    EXPECT_EQ(a.indexContainer, std::vector<int>{ 0 });
}

TEST(BCArray3D, CountsByKind)
{
    BCArray3D a(5, 1, 1, BCArray3D::FLUID);
    a.setBC(0, 0, 0, newBC());
    a.setSolid(1, 0, 0);
    a.deleteBCAndSetType(2, 0, 0, BCArray3D::INTERFACECF);
    a.deleteBCAndSetType(3, 0, 0, BCArray3D::INTERFACEFC);
    // Interface nodes appear in none of these counts: 2 fluid, 1 solid and 0 undefined make 3 of
    // the 5 nodes.
    EXPECT_EQ(a.getNumberOfFluidEntries(), 2u); // the record node and the plain fluid node
    EXPECT_EQ(a.getNumberOfFluidWithoutBCEntries(), 1u);
    EXPECT_EQ(a.getNumberOfBCEntries(), 1u);
    EXPECT_EQ(a.getNumberOfSolidEntries(), 1u);
    EXPECT_EQ(a.getNumberOfUndefinedEntries(), 0u);
}

TEST(BCArray3D, ResizeFillsNewEntriesUndefined)
{
    BCArray3D a(2, 1, 1, BCArray3D::FLUID);
    a.setBC(1, 0, 0, newBC());
    a.resize(2, 2, 1);
    // Old codes stay in front, the index 0 of the record among them, and the two added entries get
    // the default mark. The second resize grows from 4 to 6 entries and fills the new two with
    // SOLID.
    const MbPoolVector<int> expected{ BCArray3D::FLUID, 0, BCArray3D::UNDEFINED, BCArray3D::UNDEFINED };
    EXPECT_EQ(a.getBcindexmatrixDataVector(), expected);
    EXPECT_EQ(a.getNX2(), 2u);
    EXPECT_EQ(a.getNumberOfBCEntries(), 1u);

    a.resize(2, 3, 1, BCArray3D::SOLID);
    EXPECT_EQ(a.getNumberOfSolidEntries(), 2u);
    EXPECT_EQ(a.getNX2(), 3u);
}

TEST(BCArray3D, ToStringExactText)
{
    // The names from typeid differ between compilers, so the heading is put together at run time.
    const std::string head =
        std::string("BCArray<") + typeid(SPtr<BoundaryConditions>).name() + "," + typeid(int).name() + ">";

    BCArray3D empty;
    EXPECT_EQ(empty.toString(), head + "[ entries: 0x0x0=0 ]:\n"
                                       " - #fluid entries : 0\n"
                                       " - #bc    entries : 0\n"
                                       " - #solid entries : 0\n"
                                       " - #undef entries : 0\n"
                                       " - bcvector-entries      : 0 (empty ones: 0)\n"
                                       " - indexContainer-entries: 0\n");

    // Of 12 nodes, three get a record and one of them turns solid, which leaves 2 records, 2 solid
    // and 1 undefined. The fluid line shows the remaining 7, without record nodes, unlike
    // getNumberOfFluidEntries. The emptied slot counts both as an empty entry and in
    // indexContainer.
    BCArray3D a(3, 2, 2, BCArray3D::FLUID);
    a.setBC(0, 0, 0, newBC());
    a.setBC(1, 0, 0, newBC());
    a.setBC(2, 0, 0, newBC());
    a.setSolid(1, 0, 0);
    a.setSolid(0, 1, 1);
    a.setUndefined(2, 1, 1);
    EXPECT_EQ(a.toString(), head + "[ entries: 3x2x2=12 ]:\n"
                                   " - #fluid entries : 7\n"
                                   " - #bc    entries : 2\n"
                                   " - #solid entries : 2\n"
                                   " - #undef entries : 1\n"
                                   " - bcvector-entries      : 3 (empty ones: 1)\n"
                                   " - indexContainer-entries: 1\n");
}

TEST(BCArray3D, ToStringRefusesInterfaceCodes)
{
    for (int code : { BCArray3D::INTERFACECF, BCArray3D::INTERFACEFC }) {
        BCArray3D a(2, 2, 2, BCArray3D::FLUID);
        // A single interface node is enough to make toString throw, because its code is neither a
        // record index nor one of the kinds it counts.
        a.deleteBCAndSetType(1, 1, 1, code);
        try {
            a.toString();
            FAIL() << "no exception for code " << code;
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find("invalid matrixEntry"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("BCArray3D::toString() const"), std::string::npos);
        }
    }
}
