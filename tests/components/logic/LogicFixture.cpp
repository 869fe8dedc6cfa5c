/*
 * Registers the properties of the Sink component and builds up and takes down the engine state
 * that a logic test runs in. SetUp starts the component pools and readies the reference and event
 * singletons, with the scene state at SceneLoading. Nodes that load() makes from XML then stay
 * short of SceneLoaded until start() moves the scene state and the existing nodes on together.
 * TearDown goes back to SceneLoading, releases the components and empties the same singletons for
 * the next test.
 */
#include "components/logic/LogicFixture.h"

#include "common/ComponentSupport.h"
#include "common/LevelSetup.h"
#include "core/PropertyManager.h"

#include <tinyxml.h>

namespace KRN::Test {

void Sink::declareProperties(ComponentProperties<Sink>& p)
{
    p.member("b", &Sink::b, false);
    p.member("i8", &Sink::i8, 0);
    p.member("u8", &Sink::u8, 0);
    p.member("i16", &Sink::i16, 0);
    p.member("u16", &Sink::u16, 0);
    p.member("i32", &Sink::i32, 0);
    p.member("u32", &Sink::u32, 0u);
    p.member("i64", &Sink::i64, 0);
    p.member("u64", &Sink::u64, 0u);
    p.member("f32", &Sink::f32, 0.0f);
    p.member("f64", &Sink::f64, 0.0);
    p.member("sym", &Sink::sym, Symbol());
    p.member("fsym", &Sink::fsym, FixedSymbol());
    // A Symbol in C++ just like sym, so the property type has to be given explicitly to register
    // this one as a name.
    p.member<PropertyType::Name>("label", &Sink::label, Symbol());
    p.member("v2", &Sink::v2, V2f(0.0f, 0.0f));
    p.member("v3", &Sink::v3, V3f(0.0f, 0.0f, 0.0f));
    p.member("v4", &Sink::v4, V4f(0.0f, 0.0f, 0.0f, 0.0f));
    p.member<PropertyType::Color4f>("color", &Sink::color, Color4f(0.0f, 0.0f, 0.0f, 0.0f));
    p.member("f32s", &Sink::f32s, {});
    p.member("u8s", &Sink::u8s, {});
    p.member("v2s", &Sink::v2s, {});
    p.member("syms", &Sink::syms, {});
    p.member("fsyms", &Sink::fsyms, {});
    p.member<int32_t(Layer::EnumId)>("layer", &Sink::layer, Layer::Back);
    p.member<55>("body", &Sink::body, 2u);
    p.member("text", &Sink::text, std::string());
    p.ro("counted", &Sink::counted);
    p.wo("hidden", &Sink::setHidden);
    p.callback("poke", &Sink::poke);
}

KRN_REGISTER_COMPONENT(Sink)

void LogicTest::SetUp()
{
    startComponents(256);
    Singleton<PropertyReferenceManager>::instance()->init();
    Singleton<EventManager>::instance()->clear();
    setSceneState(SceneManager::SceneLoading);
}

void LogicTest::TearDown()
{
    // A test that called start() or set a later state would otherwise release its components
    // outside the loading state.
    setSceneState(SceneManager::SceneLoading);
    releaseComponents();
    Singleton<EventManager>::instance()->clear();
    Singleton<PropertyReferenceManager>::instance()->clear();
    dropEditor();
}

Node* LogicTest::load(const char* xml)
{
    TiXmlDocument document;
    document.Parse(xml);
    // This reports a malformed document but does not stop, because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    EXPECT_FALSE(document.Error()) << xml;
    return NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
}

std::vector<std::string> classPropertyNames(const char* className)
{
    std::vector<PropertyBase*> properties;
    Singleton<PropertyManager>::instance()->getClassProperties(properties, className);
    std::vector<std::string> names;
    for (const PropertyBase* p : properties)
        names.emplace_back(p->name().c_str());
    return names;
}

void LogicTest::start()
{
    // The state changes first, so nodes loaded from now on reach SceneLoaded by themselves; the
    // callInit below catches up those that already exist.
    setSceneState(SceneManager::SceneObjectsLoaded);
    NodeManager::callInit(InitStage::SceneLoaded);
}

} // namespace KRN::Test
