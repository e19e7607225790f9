/*
 * Checks the list, selection, table view and file format of GbObject3DManager. Objects added by
 * the caller stay the caller's, while objects the manager reads from a file belong to it and go
 * when it does. CountedObject makes this visible by counting its live instances, and its creator
 * is registered with the factory so that files can contain it. The Manager tests run once with
 * text and once with binary files; they write with one manager, read with another and also feed in
 * damaged files, after which no entry and no object may be left.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "mesh/MutationFuzz.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileInputBinary.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbFileOutputBinary.h"
#include "basics/utilities/UbStringInputASCII.h"
#include "basics/utilities/UbTableModel.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbObject3DManager.h"
#include "numerics/geometry3d/GbSphere3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"
#include "support/ThrownMessage.h"

namespace
{
/// A geometric object that counts its live instances; read takes one integer.
class CountedObject final : public GbObject3D
{
public:
    CountedObject() { ++live; }
    ~CountedObject() override { --live; }
    // Shared by all tests of the process, so each of them has to bring it back to 0.
    static int live;

    std::string toString() override { return "CountedObject " + std::to_string(value); }
    // The new object starts with value 0. It goes through the default constructor, because the
    // implicit copy constructor would not raise the count that the destructor lowers.
    CountedObject *clone() override { return new CountedObject; }
    // Defined further down, since it needs the creator class, which in turn needs this class to be
    // complete.
    GbObject3DCreator *getCreator() override;
    void finalize() override {}
    double getX1Centroid() override { return 0.0; }
    double getX1Minimum() override { return 0.0; }
    double getX1Maximum() override { return 0.0; }
    double getX2Centroid() override { return 0.0; }
    double getX2Minimum() override { return 0.0; }
    double getX2Maximum() override { return 0.0; }
    double getX3Centroid() override { return 0.0; }
    double getX3Minimum() override { return 0.0; }
    double getX3Maximum() override { return 0.0; }
    void write(UbFileOutput *out) override
    {
        // The type name comes first so that the factory can choose the creator; read does not
        // consume it, because the factory has already done so.
        out->writeString(getTypeID());
        out->writeInteger(value);
    }
    void read(UbFileInput *in) override { value = in->readInteger(); }
    using GbObject3D::isPointInGbObject3D;
    // Without the using line above, these two overrides would hide the other overloads of the base
    // class.
    bool isPointInGbObject3D(const double &, const double &, const double &) override { return false; }
    bool isPointInGbObject3D(const double &, const double &, const double &, bool &) override { return false; }
    GbLine3D *createClippedLine3D(GbPoint3D &, GbPoint3D &) override { return nullptr; }
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override { return {}; }

    int value{ 0 };
};
int CountedObject::live = 0;

class CountedObjectCreator final : public GbObject3DCreator
{
public:
    static CountedObjectCreator *getInstance()
    {
        // The factory keeps a pointer to the creator, so the instance has to live until the end of
        // the process.
        static CountedObjectCreator instance;
        return &instance;
    }
    GbObject3D *createGbObject3D() override { return new CountedObject; }
    std::string getGbObject3DTypeID() override { return "CountedObject"; }
};

GbObject3DCreator *CountedObject::getCreator() { return CountedObjectCreator::getInstance(); }

// Runs before every Manager case, so registering the same creators again has to be harmless.
void registerCreators()
{
    registerGbObject3DCreators();
    GbObject3DFactory::getInstance()->addObObjectCreator(CountedObjectCreator::getInstance());
}

/// Deletes geometric objects with their parts.
struct Finalized {
    // finalize needs the living object to release its parts, so it has to come before delete.
    void operator()(GbObject3D *o) const
    {
        o->finalize();
        delete o;
    }
};
using Owned = std::unique_ptr<GbObject3D, Finalized>;
} // namespace

TEST(GbObject3DManager, listAndSelectionNotify)
{
    Owned cuboid(new GbCuboid3D(0, 0, 0, 1, 1, 1));
    Owned sphere(new GbSphere3D(0, 0, 0, 1));
    // Declared outside the block so that it outlives the manager and can still count the manager's
    // deletion; the same holds for the two objects, which the manager lists but does not own.
    CountingObserver observer;
    {
        GbObject3DManager manager;
        manager.addObserver(&observer);
        EXPECT_EQ(manager.toString(), "\n");
        EXPECT_EQ(manager.getSelectedIndex(), -1);

        EXPECT_TRUE(manager.addGbObject3D(cuboid.get(), "box"));
        // Adding an object also selects it, and the two together are announced once.
        EXPECT_EQ(observer.changed, 1);
        // Objects are told apart by their address, not by their name. The refused call notifies
        // nobody.
        EXPECT_FALSE(manager.addGbObject3D(cuboid.get(), "again"));
        EXPECT_EQ(manager.getNumberOfGbObject3Ds(), 1);
        EXPECT_EQ(observer.changed, 1);

        ObObjectEntry *entry = manager.createNewObObjectEntry(sphere.get());
        // An entry made without a name takes the type name of its object.
        EXPECT_EQ(dynamic_cast<GbObject3DEntry *>(entry)->getName(), "GbSphere3D");
        EXPECT_TRUE(manager.addObObjectEntry(entry));
        EXPECT_EQ(observer.changed, 2);
        EXPECT_EQ(manager.getSelectedObObject(), sphere.get());
        EXPECT_TRUE(manager.selectObObject(sphere.get())); // already selected: nobody hears of it
        EXPECT_EQ(observer.changed, 2);
        EXPECT_TRUE(manager.selectObObject(0));
        EXPECT_EQ(observer.changed, 3);
        EXPECT_EQ(manager.getSelectedIndex(), 0);
        // Two objects are listed, so 2 is the first index past the end. Bad indices are answered
        // with false or null, not with an exception.
        EXPECT_FALSE(manager.selectObObject(2));
        EXPECT_FALSE(manager.selectObObject(-1));

        EXPECT_EQ(manager.getGbObject3D(1), sphere.get());
        EXPECT_EQ(manager.getGbObject3D(-1), nullptr);
        EXPECT_EQ(manager.getGbObject3D(2), nullptr);
        EXPECT_EQ(manager.getObObjectEntry(2), nullptr);
        EXPECT_EQ(manager.getAllObObjectEntries().size(), 2u);
        EXPECT_TRUE(throwsWith([&] { manager.getAllObObjects(); }, ubMessage("hier muss noch was getan werden")));
        EXPECT_TRUE(throwsWith([&] { manager.getAllGbObject3Ds(); }, ubMessage("not implemented")));

        UbTableModel *table = manager.getTableModel();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getColumnNumber(), 3);
        EXPECT_EQ(table->getRowNumber(), 2);
        EXPECT_EQ(table->getSelectedRowIndex(), 0);
        const char *labels[] = { "Name", "Type", "Active" };
        const int types[]    = { 1, 1, 2 };
        const char *row0[]   = { "box", "GbCuboid3D", "True" };
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(table->getColumnLabel(c), labels[c]);
            EXPECT_EQ(table->getColumnType(c), types[c]);
            EXPECT_EQ(table->getStringValue(0, c), row0[c]);
        }
        // The table was fetched before this change, so it has to read the entries on each call
        // instead of keeping a copy.
        manager.getGbObject3DEntry(1)->setActive(false);
        EXPECT_EQ(table->getStringValue(1, 2), "False");
        EXPECT_TRUE(throwsWith([&] { table->getColumnLabel(3); }, ubMessage("falscher Spaltenindex")));
        // A wrong column is treated differently by each method: the label throws, the type is -1
        // and the value is a fixed text.
        EXPECT_EQ(table->getColumnType(3), -1);
        EXPECT_EQ(table->getStringValue(0, 3), "Fehler");
        EXPECT_TRUE(throwsWith([&] { table->setStringValue(0, 0, "x"); }, ubMessage("not implemented")));

        EXPECT_EQ(manager.toString(), "\n1. " + cuboid->toString() + "\n2. " + sphere->toString() + "\n");

        // removing the selected object leaves no selection
        EXPECT_TRUE(manager.removeGbObject3D(cuboid.get()));
        // Removing the object and dropping the selection count as a single change.
        EXPECT_EQ(observer.changed, 4);
        EXPECT_EQ(manager.getSelectedIndex(), -1);
        EXPECT_FALSE(manager.removeGbObject3D(cuboid.get()));
        EXPECT_FALSE(manager.removeGbObject3D(5));
        EXPECT_EQ(observer.changed, 4);
        manager.removeAllObObjects();
        EXPECT_EQ(manager.getNumberOfGbObject3Ds(), 0);
        // Emptying the list is one notification as well, however many entries go.
        EXPECT_EQ(observer.changed, 5);
        EXPECT_FALSE(manager.selectObObject(sphere.get()));
        EXPECT_EQ(observer.deleted, 0);
    }
    // The manager's destructor tells its observers, and only then: the count was still 0 at the
    // end of the block.
    EXPECT_EQ(observer.deleted, 1);
    EXPECT_EQ(sphere->getX1Maximum(), 1.0); // the listed objects live on
}

namespace
{
enum class FileKind { ASCII, BINARY };

class Manager : public ::testing::TestWithParam<FileKind>
{
protected:
    void SetUp() override
    {
        registerCreators();
        // one file per case: ctest runs the cases at the same time
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised case looks like emptyManager/ascii. The part from the slash
        // on is cut off, as it would be taken for a directory, and the format is added again:
        // GbObject3DManagerTest_emptyManager_ascii.dat.
        name                   = "GbObject3DManagerTest_" + test.substr(0, test.find('/')) + "_" +
               (GetParam() == FileKind::ASCII ? "ascii" : "binary") + ".dat";
    }
    // A test has to let go of the output before it calls input, which is why the writing parts
    // stand in blocks of their own.
    std::unique_ptr<UbFileOutput> output() const
    {
        if (GetParam() == FileKind::ASCII) return std::make_unique<UbFileOutputASCII>(name);
        return std::make_unique<UbFileOutputBinary>(name);
    }
    std::unique_ptr<UbFileInput> input() const
    {
        if (GetParam() == FileKind::ASCII) return std::make_unique<UbFileInputASCII>(name);
        return std::make_unique<UbFileInputBinary>(name);
    }
    std::string name;
};
} // namespace

TEST_P(Manager, cuboidsAndSpheresInOrder)
{
    std::vector<Owned> objects;
    objects.emplace_back(new GbCuboid3D(0, 0, 0, 1, 2, 3));
    objects.emplace_back(new GbSphere3D(0.5, -1.25, 2, 0.75));
    objects.emplace_back(new GbCuboid3D(-4, -5, -6, 0.1, 0.2, 0.3));
    objects.emplace_back(new GbSphere3D(1e-3, 1e3, -7, 2.5));
    {
        GbObject3DManager manager;
        // The name is not stored in the file, so "given" must not turn up again after reading.
        for (auto &o : objects) manager.addGbObject3D(o.get(), "given");
        auto out = output();
        manager.write(out.get());
    }
    CountingObserver observer;
    GbObject3DManager manager;
    manager.addObserver(&observer);
    auto in = input();
    manager.read(in.get());
    EXPECT_EQ(observer.changed, 1 + 4); // emptied once, one selection per object read

    ASSERT_EQ(manager.getNumberOfGbObject3Ds(), 4);
    for (int i = 0; i < 4; ++i) {
        GbObject3D *o = manager.getGbObject3D(i);
        GbObject3D *e = objects[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(o->getTypeID(), e->getTypeID());
        // Each object that was read gets this fixed name and starts out active.
        EXPECT_EQ(manager.getGbObject3DEntry(i)->getName(), "GeoObject");
        EXPECT_TRUE(manager.getGbObject3DEntry(i)->isActive());
        // Equality without a tolerance holds for the text files too, because values such as 0.1 or
        // 1e-3 come back as the same double from a few digits.
        EXPECT_EQ(o->getX1Minimum(), e->getX1Minimum());
        EXPECT_EQ(o->getX2Minimum(), e->getX2Minimum());
        EXPECT_EQ(o->getX3Maximum(), e->getX3Maximum());
    }
    // Each object read becomes the selected one, so the last one stays selected.
    EXPECT_EQ(manager.getSelectedIndex(), 3);

    // reading again replaces the entries
    auto again = input();
    manager.read(again.get());
    // The list is emptied before reading; otherwise there would be 8 entries now.
    EXPECT_EQ(manager.getNumberOfGbObject3Ds(), 4);
}

TEST_P(Manager, emptyManager)
{
    {
        GbObject3DManager manager;
        auto out = output();
        manager.write(out.get());
    }
    if (GetParam() == FileKind::BINARY) {
        std::ifstream f(name, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The length is passed because the text contains zero bytes, at which a plain literal
        // would end. It adds up to 4 bytes for the count 0, 3 for "//" and 11 for "#GbObjects",
        // both with their closing zero.
        EXPECT_EQ(content, std::string("\0\0\0\0//\0#GbObjects\0", 18));
    }
    GbObject3DManager manager;
    auto in = input();
    manager.read(in.get());
    EXPECT_EQ(manager.getNumberOfGbObject3Ds(), 0);
}

TEST_P(Manager, failedReadFreesAll)
{
    // A leftover from an earlier test would spoil the counts below.
    ASSERT_EQ(CountedObject::live, 0);
    {
        GbObject3DManager manager;
        CountedObject a, b;
        a.value = 1;
        b.value = 2;
        manager.addGbObject3D(&a, "a");
        manager.addGbObject3D(&b, "b");
        auto out = output();
        manager.write(out.get());
    }
    {
        GbObject3DManager manager;
        auto in = input();
        manager.read(in.get());
        ASSERT_EQ(manager.getNumberOfGbObject3Ds(), 2);
        EXPECT_EQ(dynamic_cast<CountedObject *>(manager.getGbObject3D(1))->value, 2);
        // The two objects written are gone with their block, so these are the ones made by
        // reading.
        EXPECT_EQ(CountedObject::live, 2);
    }
    EXPECT_EQ(CountedObject::live, 0); // the objects read go with the manager

    // the file announces one object more than it holds
    std::string content;
    {
        std::ifstream f(name, std::ios::binary);
        content.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // The file starts with the count, so changing the first byte turns 2 into 3: as a digit in the
    // text file, as the low byte of a little-endian integer in the binary one.
    content[0] = GetParam() == FileKind::ASCII ? '3' : '\3';
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before input opens it.
    std::ofstream(name, std::ios::binary) << content;
    CountingObserver observer;
    GbObject3DManager manager;
    manager.addObserver(&observer);
    auto in = input();
    // Nothing is left after the second object, so the type name of the third is read as empty and
    // the message ends after "for ".
    EXPECT_TRUE(throwsWith([&] { manager.read(in.get()); }, ubMessage("factory has no creator for ")));
    EXPECT_EQ(manager.getNumberOfGbObject3Ds(), 0);
    EXPECT_EQ(manager.getSelectedIndex(), -1);
    // The manager is still alive here, so the two objects read before the failure were freed by
    // read itself and not by the destructor.
    EXPECT_EQ(CountedObject::live, 0);
}

TEST_P(Manager, mutatedFilesReadOrThrow)
{
    {
        GbObject3DManager manager;
        GbCuboid3D cuboid(0, 0, 0, 1, 2, 3);
        GbSphere3D sphere(0.5, -1.25, 2, 0.75);
        CountedObject counted;
        manager.addGbObject3D(&cuboid, "c");
        manager.addGbObject3D(&sphere, "s");
        manager.addGbObject3D(&counted, "n");
        auto out = output();
        manager.write(out.get());
        // These objects live on the stack: finalize frees their parts, and the end of the block
        // does the rest. That is only possible because the manager does not own them.
        sphere.finalize();
        cuboid.finalize();
    }
    std::string content;
    {
        std::ifstream f(name, std::ios::binary);
        content.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    std::streambuf *console = std::cout.rdbuf();
    std::ostringstream sink;
    // Keeps whatever is printed while reading damaged files off the console. The old buffer has to
    // be put back before sink is destroyed, or std::cout would write into a dead object.
    std::cout.rdbuf(sink.rdbuf());
    // The fixed seed gives the same random sequence on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    int read = 0, refused = 0;
    for (int i = 0; i < 1000; ++i) {
        std::ofstream(name, std::ios::binary) << fuzz::mutate(content, rng);
        GbObject3DManager manager;
        auto in = input();
        // Damaged input may be accepted or refused with a UbException. Any other exception leaves
        // the loop and fails the case.
        try {
            manager.read(in.get());
            ++read;
        } catch (const UbException &) {
            EXPECT_EQ(manager.getNumberOfGbObject3Ds(), 0);
            ++refused;
        }
        // Drops the collected output so that it does not pile up over the 1000 rounds.
        sink.str("");
    }
    std::cout.rdbuf(console);
    EXPECT_EQ(CountedObject::live, 0);
    // Both outcomes have to occur often enough: if nearly all files were refused, or nearly all
    // accepted, the loop would exercise only one of the two paths.
    EXPECT_GT(read, 50);
    EXPECT_GT(refused, 50);
}

INSTANTIATE_TEST_SUITE_P(Files, Manager, ::testing::Values(FileKind::ASCII, FileKind::BINARY),
                         [](const ::testing::TestParamInfo<FileKind> &kind) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // suffixes.
                             return kind.param == FileKind::ASCII ? "ascii" : "binary";
                         });

TEST(GbObject3DManager, truncatedObjectIsRefused)
{
    // A plain TEST does not use the fixture, so SetUp does not do this here.
    registerCreators();
    // The second object has its type name but not its integer, so the input ends inside the object
    // and not, as in failedReadFreesAll, before its name.
    UbStringInputASCII in("2 // #GbObjects\nCountedObject 4\nCountedObject");
    GbObject3DManager manager;
    EXPECT_TRUE(throwsWith([&] { manager.read(&in); }, ubMessage("input ended in GbObject3D 2 of 2")));
    EXPECT_EQ(manager.getNumberOfGbObject3Ds(), 0);
    EXPECT_EQ(CountedObject::live, 0);

    UbStringInputASCII good("1 // #GbObjects\nCountedObject 4\n");
    // The manager that has just refused an input is used again: a failed read must leave it fit
    // for the next one.
    manager.read(&good);
    ASSERT_EQ(manager.getNumberOfGbObject3Ds(), 1);
    EXPECT_EQ(manager.getGbObject3D(0)->toString(), "CountedObject 4");
}
