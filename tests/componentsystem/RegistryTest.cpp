/*
 * Checks the component registry: which classes it knows, how they link to their parents, which
 * properties are found through them and how pool sizes follow the saved counts. Type ids and pools
 * sit in statics of each class (_info, _pool) that registration fills in and a shutdown resets, so
 * they are read from there rather than kept across a restart. Two tests shut the registry down and
 * start it again themselves, which leaves the classes registered when they end.
 */
#include "componentsystem/ComponentFixture.h"

#include "core/ConfigurationManager.h"
#include "core/PropertyManager.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

using RegistryTest = ComponentTest;

// The classes of TestComponents.cpp register from its static initialiser.
TEST_F(RegistryTest, ClassesRegisteredByStaticInitialisationArePresentAfterInitialize)
{
    for (const char* name : {"Tally", "Later", "Delayed", "Shape", "Wheel", "Listener"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ComponentManager::isRegistered(name));
        // The look-ups have to round-trip: name to id, id back to the same name, and id to an info
        // that holds that id.
        const u32 type = ComponentManager::typeSafe(name);
        EXPECT_STREQ(ComponentManager::getNameSafe(type), name);
        EXPECT_EQ(ComponentManager::getInfoSafe(type)->type, type);
    }
    // Type ids follow registration order; one source file registers in order.
    EXPECT_LT(Tally::_info.type, Later::_info.type);
    EXPECT_LT(Later::_info.type, Delayed::_info.type);
    EXPECT_TRUE(ComponentManager::isAbstract(Shape::_info.type));
    EXPECT_FALSE(ComponentManager::isAbstract(Wheel::_info.type));
    // An id that no class holds is answered with false, not treated as an error.
    EXPECT_FALSE(ComponentManager::isAbstract(0xffff));
}

TEST_F(RegistryTest, ParentTypesResolveToTheNearestRegisteredBase)
{
    // The parent is held both as a name and as a type id, and the two have to agree. A class
    // without a registered parent has an empty name and the unregistered marker instead.
    EXPECT_STREQ(Wheel::_info.parentName.c_str(), "Shape");
    EXPECT_EQ(Wheel::_info.parentType, Shape::_info.type);
    EXPECT_TRUE(Tally::_info.parentName.empty());
    EXPECT_EQ(Tally::_info.parentType, ComponentManager::unregisteredType);
    // The last argument decides whether a class counts as implementing itself: Wheel against Wheel
    // is false without it and true with it. The relation runs one way, from Wheel up to Shape, and
    // the flag does not make unrelated classes match.
    EXPECT_TRUE(ComponentManager::implements(Wheel::_info.type, Shape::_info.type, false));
    EXPECT_FALSE(ComponentManager::implements(Shape::_info.type, Wheel::_info.type, false));
    EXPECT_FALSE(ComponentManager::implements(Wheel::_info.type, Wheel::_info.type, false));
    EXPECT_TRUE(ComponentManager::implements(Wheel::_info.type, Wheel::_info.type, true));
    EXPECT_FALSE(ComponentManager::implements(Tally::_info.type, Shape::_info.type, true));
}

TEST_F(RegistryTest, UnknownNamesGiveNothingAndDoNothing)
{
    std::vector<Component*> unused;
    EXPECT_FALSE(ComponentManager::isRegistered("NoSuchComponent"));
    EXPECT_EQ(ComponentManager::typeSafe("NoSuchComponent"), ComponentManager::unregisteredType);
    // An empty symbol and an id past the registered ones both give a null info. The name look-up
    // gives an empty string instead of null, so its result can be compared or printed directly.
    EXPECT_EQ(ComponentManager::getInfoSafe(FixedSymbol()), nullptr);
    EXPECT_EQ(ComponentManager::getInfoSafe(12345u), nullptr);
    EXPECT_STREQ(ComponentManager::getNameSafe(12345u), "");
    EXPECT_EQ(ComponentManager::createDef("NoSuchComponent", nullptr), nullptr);
    EXPECT_EQ(ComponentManager::getComponentProperty(FindFixedSymbol("NoSuchComponent"), "name"), nullptr);
    EXPECT_EQ(ComponentManager::allocate(FindFixedSymbol("NoSuchComponent"), PoolHandle(), unused, nullptr), nullptr);
    // An abstract class has no pool to allocate from.
    EXPECT_EQ(ComponentManager::allocate(Shape::_info.type, PoolHandle(), unused, nullptr), nullptr);
    // There is no result to check: the call has to return without harm for a class that does not
    // exist and a handle that names no component.
    ComponentManager::freeComponent(FindFixedSymbol("NoSuchComponent"), PoolHandle(42));
    EXPECT_EQ(ComponentManager::resolveHandle(PoolHandle()), nullptr);
}

TEST_F(RegistryTest, LivePropertiesAreFoundOnTheClassItsAncestorsAndTheBase)
{
    const FixedSymbol wheel = Wheel::_info.name;
    // The search starts at Wheel and goes up: radius is found on Shape and name on the Component
    // base. The full name tells which class supplied the property, which a non-null pointer alone
    // would not.
    PropertyBase* radius = ComponentManager::getComponentProperty(wheel, "radius");
    ASSERT_NE(radius, nullptr);
    EXPECT_STREQ(radius->fullName().c_str(), "Shape.radius");
    PropertyBase* name = ComponentManager::getComponentProperty(wheel, "name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->fullName().c_str(), "Component.name");
    // Saved properties are registered apart from the live ones, under the class's Def, but are
    // searched through the same ancestors.
    PropertyBase* spokesDef = ComponentManager::getComponentDefProperty(wheel, "spokes");
    ASSERT_NE(spokesDef, nullptr);
    EXPECT_STREQ(spokesDef->fullName().c_str(), "Wheel::Def.spokes");
    EXPECT_STREQ(ComponentManager::getComponentDefProperty(wheel, "radius")->fullName().c_str(), "Shape::Def.radius");
    EXPECT_EQ(ComponentManager::getComponentDefProperty(wheel, "nothing"), nullptr);

    // The two listings run in opposite directions: live properties from the class up to the base,
    // saved ones from the base down to the class. Both are compared as ordered vectors, so a
    // change of order fails as well.
    std::vector<PropertyBase*> live;
    ComponentManager::getComponentProperties(live, wheel);
    std::vector<std::string> liveNames;
    for (PropertyBase* p : live)
        liveNames.push_back(p->fullName().c_str());
    EXPECT_EQ(liveNames, (std::vector<std::string>{"Wheel.spokes", "Shape.radius", "Component.name", "Component.active"}));
    // Inherited properties count too: one from Wheel, one from Shape and two from Component make
    // 4.
    EXPECT_EQ(ComponentManager::getNumComponentProperties(wheel), 4u);

    std::vector<PropertyBase*> saved;
    ComponentManager::getComponentDefProperties(saved, wheel);
    std::vector<std::string> savedNames;
    for (PropertyBase* p : saved)
        savedNames.push_back(p->fullName().c_str());
    EXPECT_EQ(savedNames, (std::vector<std::string>{"Component::Def.name", "Component::Def.active", "Shape::Def.radius",
                                                    "Wheel::Def.spokes"}));
}

TEST_F(RegistryTest, BasePropertiesCarryTheSavedFlagAndTheirDefaults)
{
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const char* full : {"Component.name", "Component.active", "Component::Def.name", "Component::Def.active"}) {
        SCOPED_TRACE(full);
        PropertyBase* p = properties->get(full);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->saved());
    }
    EXPECT_EQ(properties->get("Component.name")->typeId(), PropertyType::Name);
    // defaultValue writes through an untyped pointer, so the variable has to match the property's
    // type: a Symbol for a Name property.
    Symbol unnamed;
    properties->get("Component.name")->defaultValue(&unnamed);
    EXPECT_STREQ(unnamed.c_str(), "unnamed");
    EXPECT_EQ(properties->get("Component.active")->typeId(), PropertyType::Bool);
}

TEST_F(RegistryTest, RecreatePoolsGivesTwiceTheSavedMaximumButAtLeastAHundred)
{
    // The size is the larger of 100 and twice the saved count. The cases sit on both sides of the
    // limit: 50 gives exactly 100, 51 gives 102 and is the first to exceed it.
    const struct {
        u32 saved;
        u32 size;
    } cases[] = {{0, 100}, {40, 100}, {50, 100}, {51, 102}, {120, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // The count has to be set before the pools are rebuilt, because the new size is taken from
        // it then.
        ComponentManager::setSavedMaxAllocations(Tally::_info.type, c.saved);
        ComponentManager::recreatePools();
        EXPECT_EQ(ComponentManager::pool(Tally::_info.type)->size(), c.size);
    }
}

TEST_F(RegistryTest, AfterShutDownTheClassesRegisterAgainAtTheNextStartUp)
{
    // Taken first, since shutdown brings the count to 0. The same count after the restart shows
    // that no class was lost or registered twice.
    const u32 before = ComponentManager::numComponentTypes();
    ComponentManager::shutdown();
    EXPECT_EQ(ComponentManager::numComponentTypes(), 0u);
    EXPECT_FALSE(ComponentManager::isRegistered("Tally"));
    // The class's own statics are reset too, so a type id copied before the shutdown must not be
    // used after it.
    EXPECT_EQ(Tally::_info.type, ComponentManager::unregisteredType);
    EXPECT_EQ(Tally::_pool, nullptr);
    // What a shut-down of the application clears besides (the configuration's entries
    // point at the properties).
    Singleton<PropertyManager>::instance()->clear();
    Singleton<ConfigurationManager>::destroyInstance();

    Initializer::Initialize();
    ComponentManager::init();
    EXPECT_EQ(ComponentManager::numComponentTypes(), before);
    EXPECT_TRUE(ComponentManager::isRegistered("Tally"));
    // The parent link is a type id, so it has to be resolved anew once Shape has registered again.
    EXPECT_EQ(Wheel::_info.parentType, Shape::_info.type);
    // The registry was cleared above, so these can be found only if the restart declared the
    // properties again, for a class as well as for the base.
    EXPECT_NE(Singleton<PropertyManager>::instance()->get("Tally::Def.speed"), nullptr);
    EXPECT_NE(Singleton<PropertyManager>::instance()->get("Component.name"), nullptr);
}

// Attribute look-ups are kept per class: they follow the property registry
// (a found property that goes, a missing one that comes) and a restart.
TEST_F(RegistryTest, SavedPropertyLookupsFollowThePropertiesAndTheClasses)
{
    const FixedSymbol wheel = Wheel::_info.name;
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    // These first look-ups leave found properties in the per-class store, which the clear below
    // has to invalidate.
    ASSERT_EQ(ComponentManager::getComponentDefProperty(wheel, "spokes"), properties->get("Wheel::Def.spokes"));
    ASSERT_NE(ComponentManager::getComponentDefProperty(wheel, "radius"), nullptr);

    properties->clear();
    // A kept pointer would now refer to a property that is gone. These look-ups also leave misses
    // behind, which the next step has to overturn for spokes.
    EXPECT_EQ(ComponentManager::getComponentDefProperty(wheel, "spokes"), nullptr);
    EXPECT_EQ(ComponentManager::getComponentDefProperty(wheel, "radius"), nullptr);

    // Only the class's own properties come back.
    Wheel::addDefProperties();
    PropertyBase* spokes = ComponentManager::getComponentDefProperty(wheel, "spokes");
    ASSERT_NE(spokes, nullptr);
    EXPECT_EQ(spokes, properties->get("Wheel::Def.spokes"));
    EXPECT_EQ(ComponentManager::getComponentDefProperty(wheel, "radius"), nullptr);

    // A restart registers the classes and their properties again.
    ComponentManager::shutdown();
    properties->clear();
    Singleton<ConfigurationManager>::destroyInstance();
    Initializer::Initialize();
    ComponentManager::init();
    // The name is read from _info again, as the symbol taken at the top dates from before the
    // restart.
    EXPECT_EQ(ComponentManager::getComponentDefProperty(Wheel::_info.name, "spokes"),
              properties->get("Wheel::Def.spokes"));
    EXPECT_EQ(ComponentManager::getComponentDefProperty(Wheel::_info.name, "radius"),
              properties->get("Shape::Def.radius"));
    // Two nulls would satisfy the comparison above as well, so the property is also required to
    // exist.
    EXPECT_NE(properties->get("Shape::Def.radius"), nullptr);
}

TEST_F(RegistryTest, SetActiveReachesEveryComponentOfTheClass)
{
    Node* n = node("n");
    Tally* a = add<Tally>(n);
    Tally* b = add<Tally>(n);
    Later* other = add<Later>(n);
    // The call selects by class and not by node: the Later component shares the node with both
    // Tally components and stays active.
    ComponentManager::setActive(Tally::_info.type, false);
    EXPECT_FALSE(a->active());
    EXPECT_FALSE(b->active());
    EXPECT_TRUE(other->active());
    EXPECT_EQ(a->state(), Component::Inactive);
}

} // namespace
