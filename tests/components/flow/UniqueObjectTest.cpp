// Unique objects in levels: identities taken, kept, renewed on paste and
// followed in the editor; queries over the registry and the scene.
#include "gameflow/UniqueObjectFixture.h"

#include "common/TestSupport.h"
#include "components/flow/UniqueObjectQuery.h"
#include "core/EventManager.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"

namespace KRN::Test {

namespace {

// Reads a property as text, the form in which level logic and the editor see it; the component
// must have a property of that name.
std::string text(Component* c, const char* property)
{
    std::string out;
    c->getProperty(property)->getString(c, out);
    return out;
}

void saveLevel()
{
    // Only a level state can be described as a scene; for any other current state the cast gives
    // null and the assertion ends the helper. A failed assertion returns from here alone, and the
    // calling test goes on.
    const auto* level = dynamic_cast<const LevelState*>(Singleton<GameStateManager>::instance()->currentState());
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(Singleton<SceneManager>::instance()->saveScene(describeScene(level)));
}

} // namespace

using UniqueObjects = UniqueObjectTest;

TEST_F(UniqueObjects, TheFirstInitTakesTheFullNameAndLevelAndTheLevelFileKeepsThem)
{
    // One object comes from a template and one does not: the first identity carries the template
    // name "shard", the second an empty one.
    startLevel(R"(<node name="world"><node name="shard1" ref="shard"/><node name="plain"><UniqueObject/></node></node>)");
    UniqueObject* shard = object("world.shard1");
    ASSERT_NE(shard, nullptr);
    EXPECT_EQ(shard->info(), identity("Level.alpha", "world.shard1", "shard"));
    EXPECT_TRUE(node("world.shard1")->persistent());
    EXPECT_EQ(object("world.plain")->info(), identity("Level.alpha", "world.plain", ""));

    // Edit mode: the editor's save writes both values, also for the template's node.
    saveLevel();
    const std::string saved = read("levels/alpha.objects.xml");
    // Although the node is only a reference to its template, its own path and level have to be
    // written out, as the template cannot know them.
    EXPECT_NE(saved.find(R"(<UniqueObject originalPath="world.shard1" originalLevel="Level.alpha" />)"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find(R"(<UniqueObject originalPath="world.plain" originalLevel="Level.alpha" />)"), std::string::npos)
        << saved;
}

TEST_F(UniqueObjects, InEditModeARenamedObjectTakesItsNewPathAndKeepsItsLevel)
{
    // Stands for a node renamed since its last save: the saved path says "cave.shard1", the name
    // is now "world.moved". The path follows the name, while the level stays "Level.beta" although
    // the node sits in alpha.
    startLevel(R"(<node name="world"><node name="moved" ref="shard"><UniqueObject originalPath="cave.shard1" originalLevel="Level.beta"/></node></node>)");
    EXPECT_EQ(object("world.moved")->info(), identity("Level.beta", "world.moved", "shard"));
    saveLevel();
    const std::string saved = read("levels/alpha.objects.xml");
    EXPECT_NE(saved.find(R"(<UniqueObject originalPath="world.moved" originalLevel="Level.beta" />)"), std::string::npos)
        << saved;
}

// A node without a name is named after its handle, which another load gives
// another value: following it would give the object a new identity on each
// load, so such an object keeps the path it was saved with.
TEST_F(UniqueObjects, InEditModeAnObjectNamedByHandleKeepsItsSavedPath)
{
    // The handle can be the whole path, for a node without a name, or only a part of it, for a
    // named node below an unnamed one. Both have to be recognised.
    startLevel(R"(<node><UniqueObject originalPath="4294967296" originalLevel="Level.alpha"/></node>
        <node><node name="held"><UniqueObject originalPath="8589934593.held" originalLevel="Level.alpha"/></node></node>)");
    UniqueObjectManager* objects = Singleton<UniqueObjectManager>::instance();
    for (const char* path : {"4294967296", "8589934593.held"}) {
        Node* found = objects->find(Symbolize("Level.alpha"), Symbolize(path));
        ASSERT_NE(found, nullptr) << path;
        // The names differ from the saved paths in this load, so the lookup can have succeeded
        // only because the saved paths were kept.
        EXPECT_NE(found->fullNameText(), path);
    }
}

TEST_F(UniqueObjects, WithASaveUserALoadedObjectKeepsItsIdentity)
{
    // This call is the only difference from the rename test in edit mode. In play the saved
    // identity must not follow the node, or the registry would no longer recognise the object in
    // saved progress.
    play();
    startLevel(R"(<node name="world"><node name="moved" ref="shard"><UniqueObject originalPath="cave.shard1" originalLevel="Level.beta"/></node></node>)");
    EXPECT_EQ(object("world.moved")->info(), identity("Level.beta", "cave.shard1", "shard"));
}

TEST_F(UniqueObjects, APastedCopyTakesAnIdentityOfItsOwn)
{
    startLevel(R"(<node name="world">
        <node name="shard1" ref="shard"/>
        <node name="copy" ref="shard"><UniqueObject originalPath="world.shard1" originalLevel="Level.alpha"/><node name="glint"/></node>
    </node>)");
    // The copy loaded in edit mode already follows its name; the paste also renews the level.
    object("world.copy")->setOriginalLevel(FixedSymbolize("Level.beta"));
    // The event is sent on the root of the pasted nodes, and the objects below it react, not just
    // the root itself.
    Event* pasted = Singleton<EventManager>::instance()->getEvent(node("world"), "pasted");
    pasted->emit(node("world"));
    // The level goes from "Level.beta" back to the current one and the path is the copy's own, so
    // it no longer shares anything with "shard1" but the template.
    EXPECT_EQ(object("world.copy")->info(), identity("Level.alpha", "world.copy", "shard"));
    EXPECT_EQ(object("world.shard1")->info(), identity("Level.alpha", "world.shard1", "shard"));
    // Only objects below the pasted root answer.
    object("world.copy")->setOriginalPath(FixedSymbolize("elsewhere"));
    // "glint" lies below the copy, so the copy is above the pasted root and must keep the path it
    // was given.
    Singleton<EventManager>::instance()->getEvent(node("world.copy.glint"), "pasted")->emit(nullptr);
    EXPECT_STREQ(object("world.copy")->originalPath().c_str(), "elsewhere");
}

TEST_F(UniqueObjects, AQueryAsksForTheExactIdentityOrForThePathInAnyLevel)
{
    // Both queries sit on one node and differ only in "ignoreLevel", which is why they need names
    // to be told apart below.
    startLevel(R"(<node name="logic">
        <UniqueObjectQuery name="exact" path="world.orb" level="Level.alpha" templateName="orb"/>
        <UniqueObjectQuery name="anyLevel" path="world.orb" level="Level.alpha" templateName="orb" ignoreLevel="true"/>
    </node>)");
    auto* exact = static_cast<UniqueObjectQuery*>(node("logic")->getComponentByType(UniqueObjectQuery::_info.type, false, Symbolize("exact")));
    auto* anyLevel = static_cast<UniqueObjectQuery*>(node("logic")->getComponentByType(UniqueObjectQuery::_info.type, false, Symbolize("anyLevel")));
    ASSERT_TRUE(exact && anyLevel);
    EXPECT_EQ(text(exact, "isStored"), "false");
    EXPECT_EQ(text(anyLevel, "isStored"), "false");
    // Same path and template but another level: enough for the query that ignores the level, not
    // for the exact one.
    m_registry->consumeObject(identity("Level.beta", "world.orb", "orb"));
    EXPECT_EQ(text(exact, "isStored"), "false");
    EXPECT_EQ(text(anyLevel, "isStored"), "true");
    m_registry->consumeObject(identity("Level.alpha", "world.orb", "orb"));
    EXPECT_EQ(text(exact, "isStored"), "true");
    // The answer is worked out from the registry, so level logic may read it but not set it.
    EXPECT_TRUE(Singleton<PropertyManager>::instance()->get("UniqueObjectQuery", "isStored")->readOnly());
}

TEST_F(UniqueObjects, FindMatchesPathAndLevelOrAnyLevel)
{
    startLevel(R"(<node name="world">
        <node name="a" ref="orb"><UniqueObject originalPath="orb" originalLevel="Level.beta"/></node>
        <node name="b" ref="orb"><UniqueObject originalPath="orb" originalLevel="Level.alpha"/></node>
    </node>)");
    // The edit-mode load made each path follow its node's name, "world.a" and "world.b". Setting
    // both back to "orb" gives two objects that differ only in their level.
    object("world.a")->setOriginalPath(FixedSymbolize("orb"));
    object("world.b")->setOriginalPath(FixedSymbolize("orb"));
    EXPECT_EQ(m_registry->find(Symbolize("Level.alpha"), Symbolize("orb")), node("world.b"));
    EXPECT_EQ(m_registry->find(Symbolize("Level.beta"), Symbolize("orb")), node("world.a"));
    // An empty level matches any level. Which of the two objects is found is left open, so the
    // test accepts either.
    Node* any = m_registry->find(Symbol(), Symbolize("orb"));
    EXPECT_TRUE(any == node("world.a") || any == node("world.b"));
    EXPECT_EQ(m_registry->find(Symbol(), Symbolize("missing")), nullptr);
    node("world.a")->setActive(false);
    EXPECT_EQ(m_registry->find(Symbolize("Level.beta"), Symbolize("orb")), node("world.a")) << "inactive objects count";
}

TEST_F(UniqueObjects, AnObjectIsInTheLevelUntilConsumedOrStoredAnywhere)
{
    startLevel(R"(<node name="world">
        <node name="orb1" ref="orb"/><node name="orb2" ref="orb"/><node name="orb3" ref="orb"/>
        <node name="box"><UniqueObject/></node><node name="pedestal"><UniqueObject/></node>
    </node>)");
    UniqueObject* orb1 = object("world.orb1");
    UniqueObject* orb2 = object("world.orb2");
    UniqueObject* orb3 = object("world.orb3");
    UniqueObject* box = object("world.box");
    for (UniqueObject* o : {orb1, orb2, orb3})
        EXPECT_TRUE(m_registry->isObjectInLevel(o));

    // Each orb leaves the level in its own way: the first is consumed, the second goes into a
    // storage for its template, the third into a storage without one. The nodes stay in the scene
    // throughout, so the answers below come from the registry alone.
    m_registry->consumeObject(orb1);
    m_registry->registerTemplateStorage("orb", object("world.pedestal"));
    m_registry->storeTemplateObject(object("world.pedestal")->info(), orb2->info());
    // A null container asks about every template-less storage. The orb's template already has a
    // storage at the pedestal, which does not count here.
    EXPECT_FALSE(m_registry->isObjectStored(orb3, nullptr)) << "no template-less storage yet";
    m_registry->registerStorage(box);
    m_registry->storeObject(box, orb3);
    EXPECT_FALSE(m_registry->isObjectInLevel(orb1));
    EXPECT_FALSE(m_registry->isObjectInLevel(orb2));
    EXPECT_FALSE(m_registry->isObjectInLevel(orb3));
    EXPECT_TRUE(m_registry->isObjectStored(orb3, box));
    // Only the box holds the third orb; the pedestal must not be credited with it.
    EXPECT_FALSE(m_registry->isObjectStored(orb3, object("world.pedestal")));
    EXPECT_EQ(m_registry->numObjectsStored(box), 1u);

    // Template-less storage is never saved.
    play();
    // The save needs a user, hence play() just before it. Loading then replaces what is in memory
    // with what was written.
    ASSERT_TRUE(m_registry->save());
    m_registry->load();
    EXPECT_FALSE(m_registry->isObjectStored(orb3, nullptr));
    // The second orb was in a storage with a template, which was saved and read back, so it still
    // counts as taken out of the level.
    EXPECT_FALSE(m_registry->isObjectInLevel(orb2));
}

} // namespace KRN::Test
