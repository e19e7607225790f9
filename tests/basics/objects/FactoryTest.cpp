/*
 * Checks the two registries that map a type identifier to a creator. ObObjectFactory is built
 * afresh in each of its tests and filled with stub creators, whose addresses and texts are
 * compared. ObFactory is reached through getInstance(), so what its test registers stays for the
 * rest of the process, and the short listing has to be read before the longer identifier is added.
 * In both registries the first creator of an identifier stays.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/ThrownMessage.h"
#include "basics/objects/ObCreator.h"
#include "basics/objects/ObFactory.h"
#include "basics/objects/ObObjectCreator.h"
#include "basics/objects/ObObjectFactory.h"
#include "basics/objects/ObSingletonCreatorImpl.h"

namespace
{
class NamedCreator : public ObObjectCreator
{
public:
    NamedCreator(std::string id, std::string description) : typeID(std::move(id)), text(std::move(description)) {}
    // The factory tests compare creators and never create an object, so null is enough.
    ObObject *createObObject() override { return nullptr; }
    std::string getTypeID() override { return typeID; }
    std::string toString() override { return text; }

private:
    std::string typeID, text;
};

// a writer-like base with two singletons
class Shape
{
public:
    virtual ~Shape()                           = default;
    virtual std::string getClassObjectTypeID() = 0;
};
class Square final : public Shape
{
public:
    static Square *getInstance()
    {
        static Square s;
        return &s;
    }
    // Shorter than the word object in the listing's header, so the padding becomes visible.
    std::string getClassObjectTypeID() override { return "Sq"; }
};
class RoundedRectangle final : public Shape
{
public:
    static RoundedRectangle *getInstance()
    {
        static RoundedRectangle s;
        return &s;
    }
    std::string getClassObjectTypeID() override { return "RoundedRectangle"; }
};
} // namespace

TEST(ObObjectFactory, FirstRegistrationWins)
{
    NamedCreator first("GbThing", "first"), second("GbThing", "second");
    ObObjectFactory factory;
    factory.addObObjectCreator(&first);
    // The second creator is dropped without an exception; the lookup compares addresses.
    factory.addObObjectCreator(&second);
    EXPECT_EQ(factory.getCreator("GbThing"), &first);
}

TEST(ObObjectFactory, UnknownIdAndRemovalThrow)
{
    NamedCreator creator("GbThing", "creator");
    ObObjectFactory factory;
    factory.addObObjectCreator(&creator);
    EXPECT_TRUE(
        throwsWith([&] { factory.getCreator("GbNothing"); }, ubMessage("factory has no creator for GbNothing")));
    // Removal is expected to throw and to leave the entry in place, which the next lookup
    // confirms.
    EXPECT_TRUE(throwsWith([&] { factory.removeObObjectCreator(&creator); }, ubMessage("not implemented")));
    EXPECT_EQ(factory.getCreator("GbThing"), &creator);
}

TEST(ObObjectFactory, ListingIsOrderedByIdentifier)
{
    ObObjectFactory factory;
    EXPECT_EQ(factory.toString(), "");
    // Upper case sorts before lower case in byte order, so the listing reverses the order of
    // registration, and the two identifiers stay separate entries.
    NamedCreator zeta("b", "ZetaCreator"), alpha("B", "AlphaCreator");
    factory.addObObjectCreator(&zeta);
    factory.addObObjectCreator(&alpha);
    EXPECT_EQ(factory.toString(), "   - AlphaCreator for B\n   - ZetaCreator for b\n");
}

TEST(ObFactory, KeepsFirstCreatorListsPadded)
{
    using Registry     = ObFactory<Shape, ObCreator<Shape>>;
    Registry *registry = Registry::getInstance();
    EXPECT_EQ(registry, Registry::getInstance());

    auto *square = ObSingletonCreatorImpl<Square, Shape>::getInstance();
    EXPECT_EQ(square, (ObSingletonCreatorImpl<Square, Shape>::getInstance()));
    EXPECT_EQ(square->getObjectTypeID(), "Sq");
    EXPECT_EQ(square->createObject(), Square::getInstance());

    EXPECT_TRUE(registry->addObCreator(square));
    EXPECT_FALSE(registry->addObCreator(square));
    const std::string shortList     = registry->toString();
    // The text of typeid names depends on the compiler, so the expected string is built at run
    // time.
    const std::string squareCreator = typeid(*square).name();
    // The column is as wide as its longest entry. Here that is the header word object with 6
    // characters, so Sq gets 4 spaces of padding and one separator.
    EXPECT_NE(shortList.find(" - info:\n   object <-> creator \n - Sq     <-> " + squareCreator + "\n"),
              std::string::npos)
        << shortList;
    // rfind with position 0 can only match at the start, so this tests a prefix.
    EXPECT_EQ(shortList.rfind(typeid(*registry).name(), 0), 0u);

    EXPECT_TRUE(registry->addObCreator(ObSingletonCreatorImpl<RoundedRectangle, Shape>::getInstance()));
    const std::string longList = registry->toString();
    // The 16 characters of RoundedRectangle now set the width: object gets 10 spaces of padding
    // and Sq gets 14.
    EXPECT_NE(longList.find("\n   object           <-> creator \n - RoundedRectangle <-> "), std::string::npos)
        << longList;
    EXPECT_NE(longList.find("\n - Sq               <-> " + squareCreator + "\n"), std::string::npos) << longList;
}
