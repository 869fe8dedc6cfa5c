// Walks the whole registry, so every component class linked into the engine
// is checked as it arrives.
#include "componentsystem/ComponentFixture.h"

#include "componentsystem/ComponentPool.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/Enum.h"
#include "core/PropertyManager.h"

#include <tinyxml.h>

#include <memory>
#include <set>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Components that hold physics need the world.
class EveryClassTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        Enum::getOrCreate("CollisionCategory", 71);
        Box2dManager::init();
    }
    void TearDown() override
    {
        ComponentTest::TearDown();
        Box2dManager::shutdown();
        Box2dManager::setPhysicsScale(1.0f);
        // Its entries hold the world's properties, which a later test may free.
        Singleton<ConfigurationManager>::destroyInstance();
    }
};

// Saved values whose live state legitimately differs from the Def just
// applied, each with its reason.
bool liveStateDiffers(const PropertyBase* property, FixedSymbol className)
{
    // An integer label shows its value: the value's text replaces the Def's
    // text when applied, and is what it saves.
    if (className == FixedSymbolize("IntLabel") && property &&
        std::string(property->fullName().c_str()) == "BitmapFontLabel::Def.text")
        return true;
    // The body type is applied after the awake flag, and turning a new
    // (static) body dynamic wakes it. The force grid's default category
    // "environment" is a name of the game's collision categories, which this
    // engine-only program does not register: it reads back as no category.
    // The A* search keeps an unlimited per-tick budget (0) as the largest
    // number, and saves that.
    // A hint panel is active only while it shows a hint: "active" applied
    // without one leaves it inactive, and that is what it saves.
    if (className == FixedSymbolize("HintPanel") && property &&
        std::string(property->fullName().c_str()) == "Component::Def.active")
        return true;
    const std::string name = property ? property->fullName().c_str() : "";
    return name == "Box2dBody::Def.awake" || name == "ForceGrid::Def.filterCategory" ||
           name == "AStar::Def.iterationsPerTick";
}

TEST_F(EveryClassTest, ClassNamesAreUniqueAndNameTheirOwnRecord)
{
    std::set<std::string> names;
    for (const ComponentManager::PoolInfo& p : ComponentManager::pools()) {
        SCOPED_TRACE(p.info->name.c_str());
        EXPECT_TRUE(names.insert(p.info->name.c_str()).second);
        EXPECT_EQ(ComponentManager::getInfoSafe(p.info->name), p.info);
        EXPECT_EQ(ComponentManager::getInfoSafe(p.info->type), p.info);
    }
    EXPECT_EQ(names.size(), ComponentManager::nameMap().size());
}

TEST_F(EveryClassTest, EveryClassSurvivesDefToXmlAndBackAndLiveStateAndBack)
{
    std::vector<Component*> unused;
    for (const ComponentManager::PoolInfo& p : ComponentManager::pools()) {
        if (!p.pool)
            continue;
        const FixedSymbol name = p.info->name;
        SCOPED_TRACE(name.c_str());
        std::unique_ptr<Component::Def> def(ComponentManager::createDef(name, nullptr));
        ASSERT_NE(def, nullptr);

        // Every saved value written and read back gives the same Def.
        TiXmlElement element(name.c_str());
        ComponentManager::defToXml(name, def.get(), &element);
        std::unique_ptr<Component::Def> back(ComponentManager::createDef(name, nullptr));
        ComponentManager::xmlToDef(name, &element, back.get());
        std::vector<PropertyBase*> saved;
        ComponentManager::getComponentDefProperties(saved, name);
        for (PropertyBase* property : saved) {
            SCOPED_TRACE(property->fullName().c_str());
            EXPECT_TRUE(property->compare(def.get(), back.get()));
        }

        // A Def applied to a component and taken back is the same Def.
        Component* c = ComponentManager::allocate(p.info->type, PoolHandle(), unused, nullptr);
        ASSERT_NE(c, nullptr);
        c->fromDef(def.get(), false);
        std::unique_ptr<Component::Def> taken(c->createDef());
        ASSERT_NE(taken, nullptr);
        for (PropertyBase* property : saved) {
            SCOPED_TRACE(property->fullName().c_str());
            if (!liveStateDiffers(property, name)) {
                EXPECT_TRUE(property->compare(def.get(), taken.get()));
            }
        }

        // A default component leaves an element without attributes.
        TiXmlElement node("node");
        EXPECT_TRUE(c->saveToXml(&node, false));
        ASSERT_NE(node.FirstChildElement(), nullptr);
        for (const TiXmlAttribute* a = node.FirstChildElement()->FirstAttribute(); a; a = a->Next())
            EXPECT_TRUE(liveStateDiffers(ComponentManager::getComponentDefProperty(name, a->Name()), name)) << a->Name();
        ComponentManager::freeComponent(p.info->type, c->handle);
    }
}

TEST_F(EveryClassTest, EverySavedPropertyHasALivePropertyOfItsName)
{
    PropertyManager* properties = Singleton<PropertyManager>::instance();
    for (const ComponentManager::PoolInfo& p : ComponentManager::pools()) {
        std::vector<PropertyBase*> saved;
        ComponentManager::getComponentDefProperties(saved, p.info->name);
        for (PropertyBase* property : saved) {
            SCOPED_TRACE(property->fullName().c_str());
            // Reading and writing by name go through the live property.
            PropertyBase* live = ComponentManager::getComponentProperty(p.info->name, property->name().c_str());
            ASSERT_NE(live, nullptr);
            EXPECT_EQ(properties->getDef(live), property);
        }
    }
}

} // namespace
