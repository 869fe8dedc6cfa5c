/*
 * Supplies the scene tests with small component classes and a fixture that starts and ends the
 * component system around each test. SetUp points the node services at Box and Sprite and keeps
 * the former ones, which TearDown puts back. The init log is one list for the whole program, so
 * SetUp empties it before a test fills it.
 */
#include "core/scene/SceneFixture.h"

#include "base/Initializer.h"
#include "common/ComponentSupport.h"
#include "common/LevelSetup.h"
#include "componentsystem/ComponentManager.h"

namespace KRN::Test {

void Box::declareProperties(ComponentProperties<Box>& p)
{
    p.field("size", &Box::size, &Def::size);
    p.field("center", &Box::center, &Def::center);
}

void Sprite::declareProperties(ComponentProperties<Sprite>& p) { p.member("layerZ", &Sprite::layerZ, -1.0f); }

void Door::declareProperties(ComponentProperties<Door>& p)
{
    p.field("open", &Door::open, &Def::open);
    p.field("angle", &Door::angle, &Def::angle);
    p.callback("slam", &Door::slam);
}

void Gate::declareProperties(ComponentProperties<Gate>& p) { p.field("bars", &Gate::bars, &Def::bars); }

std::vector<std::pair<std::string, int>>& initLog()
{
    static std::vector<std::pair<std::string, int>> log;
    return log;
}

void Stages::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    seen.push_back(int(stage));
    // seen gets every stage, the shared log only those from Created on, and only with an owner,
    // whose name is the key.
    if (stage >= InitStage::Created && owner())
        initLog().emplace_back(owner()->name().c_str(), int(stage));
}

KRN_REGISTER_COMPONENT(Box)
KRN_REGISTER_COMPONENT(Sprite)
KRN_REGISTER_COMPONENT(Door)
KRN_REGISTER_COMPONENT(Gate)
KRN_REGISTER_COMPONENT(Stages)

void SceneTest::SetUp()
{
    startComponents(512);
    setSceneState(SceneManager::SceneLoading);
    initLog().clear();

    // Must come before the assignments below, or TearDown would restore the test's own services.
    m_spatial = NodeServices::spatial();
    m_renderer = NodeServices::renderer();
    NodeServices::spatial() = {"Box", [](const Component* c) { return static_cast<const Box*>(c)->size; },
                               [](const Component* c) { return static_cast<const Box*>(c)->center; }};
    NodeServices::renderer() = {"Sprite", [](Component* c, float z) { static_cast<Sprite*>(c)->layerZ = z; }};
}

void SceneTest::TearDown()
{
    setSceneState(SceneManager::SceneLoading);
    releaseComponents();
    NodeServices::spatial() = m_spatial;
    NodeServices::renderer() = m_renderer;
    Singleton<PropertyReferenceManager>::instance()->clear();
    dropEditor();
}

} // namespace KRN::Test
