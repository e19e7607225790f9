/*
 * Checks whom UbObservable notifies, in what order and how often. Recorders write name and event
 * into one journal shared by the fixture, so comparing that vector checks order and count at once.
 * A recorder can also unregister itself from within a notice, which changes the observer list
 * while it is being walked. The last tests check that copying an observable, or a named object
 * built on it, does not take the observers along.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/objects/ObObject.h"
#include "basics/objects/UbObservable.h"
#include "basics/objects/UbObserver.h"

namespace
{
/// Records every notice in one shared journal; may unregister itself when notified.
class Recorder : public UbObserver
{
public:
    // The journal is kept by reference and must outlive the recorder.
    Recorder(std::string n, std::vector<std::string> &j) : name(std::move(n)), journal(j) {}

    void objectChanged(UbObservable *o) override
    {
        journal.push_back(name + ":changed");
        if (leaveOnNotice) o->removeObserver(this);
    }
    void objectWillBeDeleted(UbObservable *o) override
    {
        journal.push_back(name + ":deleted");
        if (leaveOnNotice) o->removeObserver(this);
    }

    // Set it before the notice that the recorder should answer by leaving.
    bool leaveOnNotice = false;

private:
    std::string name;
    std::vector<std::string> &journal;
};

class NamedThing : public ObObject
{
public:
    explicit NamedThing(const std::string &n) { name = n; }
    // The caller owns the copy and has to delete it.
    ObObject *clone() override { return new NamedThing(*this); }
    std::string getTypeID() override { return "NamedThing"; }
    ObObjectCreator *getCreator() override { return nullptr; }
    std::string toString() override { return "NamedThing " + name; }
};

class Observers : public ::testing::Test
{
protected:
    // Declared before the recorders, which bind to it. An observable local to a test body is
    // destroyed before the fixture, so its last notices still reach live recorders.
    std::vector<std::string> journal;
    Recorder a{ "A", journal }, b{ "B", journal }, c{ "C", journal };
};
} // namespace

TEST_F(Observers, AddedOnceRemovedOnce)
{
    UbObservable o;
    o.addObserver(&a);
    // The second registration must not count, or the single removal below would leave one behind.
    o.addObserver(&a);
    EXPECT_TRUE(o.isObservedBy(&a));
    o.removeObserver(&a);
    EXPECT_FALSE(o.isObservedBy(&a));
    o.notifyObserversObjectChanged();
    EXPECT_TRUE(journal.empty());
}

TEST_F(Observers, NullObserverChangesNothing)
{
    UbObservable o;
    // A stored null would be called through at the next notice.
    o.addObserver(nullptr);
    o.addObserver(&a);
    o.removeObserver(nullptr);
    EXPECT_FALSE(o.isObservedBy(nullptr));
    o.notifyObserversObjectChanged();
    EXPECT_EQ(journal, (std::vector<std::string>{ "A:changed" }));
    EXPECT_EQ(o.toString(), "UbObservable - toString()");
}

TEST_F(Observers, InOrderEvenWhenOneLeaves)
{
    UbObservable o;
    o.addObserver(&a);
    o.addObserver(&b);
    o.addObserver(&c);
    b.leaveOnNotice = true;
    // b leaves in the middle of this walk; c after it must still be reached, exactly once.
    o.notifyObserversObjectChanged();
    EXPECT_EQ(journal, (std::vector<std::string>{ "A:changed", "B:changed", "C:changed" }));
    EXPECT_FALSE(o.isObservedBy(&b));
    EXPECT_TRUE(o.isObservedBy(&c));

    journal.clear();
    o.notifyObserversObjectWillBeDeleted();
    EXPECT_EQ(journal, (std::vector<std::string>{ "A:deleted", "C:deleted" }));
    EXPECT_TRUE(o.isObservedBy(&a)); // the notice itself keeps the list

    o.removeAllObservers();
    o.notifyObserversObjectChanged();
    // Still the two entries from before, so nobody was notified after the removal.
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(Observers, DestructionTellsEachOnce)
{
    {
        UbObservable o;
        o.addObserver(&a);
        o.addObserver(&b);
        o.addObserver(&c);
        // b unregisters itself while the observable is being destroyed, and the others must still
        // get their notice.
        b.leaveOnNotice = true;
    }
    EXPECT_EQ(journal, (std::vector<std::string>{ "A:deleted", "B:deleted", "C:deleted" }));
}

TEST_F(Observers, CopiesCarryNoObservers)
{
    UbObservable o;
    o.addObserver(&a);
    UbObservable copy(o);
    EXPECT_FALSE(copy.isObservedBy(&a));
    UbObservable assigned;
    assigned.addObserver(&b);
    // Assignment neither brings the source's observers nor drops those of the target.
    assigned = o;
    EXPECT_FALSE(assigned.isObservedBy(&a));
    EXPECT_TRUE(assigned.isObservedBy(&b));
    o.removeAllObservers();
    assigned.removeAllObservers();
}

TEST_F(Observers, CopiedNamedKeepsNameOnly)
{
    NamedThing thing("box");
    thing.addObserver(&a);
    NamedThing copy(thing);
    EXPECT_EQ(copy.getName(), "box");
    EXPECT_FALSE(copy.isObservedBy(&a));
    ObObject *cloned = thing.clone();
    EXPECT_EQ(cloned->getName(), "box");
    EXPECT_FALSE(cloned->isObservedBy(&a));
    // The journal check below also proves that deleting the clone notified nobody.
    delete cloned;
    // Removed while thing is still alive, so its destructor has no one to notify.
    thing.removeObserver(&a);
    EXPECT_TRUE(journal.empty());
}
