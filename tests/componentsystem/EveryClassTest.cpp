// Walks the whole registry, so every component class linked into the engine
// is checked as it arrives.
#include "componentsystem/ComponentFixture.h"

#include "componentsystem/ComponentPool.h"
#include "core/PropertyManager.h"

#include <tinyxml.h>

#include <memory>
#include <set>
#include <string>

using namespace KRN;
using namespace KRN::Test;

namespace {

using EveryClassTest = ComponentTest;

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
            EXPECT_TRUE(property->compare(def.get(), taken.get()));
        }

        // A default component leaves an element without attributes.
        TiXmlElement node("node");
        EXPECT_TRUE(c->saveToXml(&node, false));
        ASSERT_NE(node.FirstChildElement(), nullptr);
        EXPECT_EQ(node.FirstChildElement()->FirstAttribute(), nullptr);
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
