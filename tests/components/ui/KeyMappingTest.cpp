// Key mapping declarations handed to the mapping manager.
#include "components/rendering/RenderingTest.h"

#include "components/ui/KeyMapping.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"
#include "input/NodeMappingTargets.h"

#include <string>

using namespace KRN;

namespace {

// Each test declares mappings through node XML and then asks the mapping manager what it holds,
// with simulated key states deciding whether a mapping is pressed.
class KeyMappingTest : public KRN::Test::RenderingTest {
protected:
    void SetUp() override
    {
        RenderingTest::SetUp();
        // A new manager starts without mappings from earlier tests. Its targets are set before any
        // node is loaded, so declarations with an event find them in place.
        Singleton<MappingManager>::destroyInstance();
        mappings = Singleton<MappingManager>::instance();
        mappings->setTargets(&NodeMappingTargets::instance());
    }
    void TearDown() override
    {
        // Key states are set through a static call and do not belong to the fixture, so the keys
        // pressed by tests are released here.
        for (Key::Code key : {Key::SPACE, Key::UP})
            InputManager::setKeyDown(key, false);
        RenderingTest::TearDown();
        Singleton<MappingManager>::destroyInstance();
    }

    KeyMapping* declare(const std::string& attributes)
    {
        const std::string xml = "<node name=\"keys" + std::to_string(++made) + "\"><KeyMapping " + attributes +
                                "/></node>";
        Node* node = load(xml.c_str());
        return node ? node->getComponent<KeyMapping>() : nullptr;
    }
    // Looks the mapping up anew on each call, so a change of its key or of the key's state shows
    // at once.
    bool held(const char* name) const { return MappingManager::evaluate(mappings->getMapping(name, 0)); }

    MappingManager* mappings = nullptr;
    int made = 0;
};

TEST_F(KeyMappingTest, ChangingTheKeyMovesTheMappingAtOnce)
{
    KeyMapping* jump = declare("mapping=\"jump\" key=\"SPACE\" event=\"jump\"");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(mappings->getMapping("jump", 0).key, Key::SPACE);
    EXPECT_TRUE(mappings->hasEventTarget("jump", 0));
    InputManager::setKeyDown(Key::SPACE, true);
    EXPECT_TRUE(held("jump"));

    const Key::Code up = Key::UP;
    // SPACE is still down at this point. The mapping can read as not held just because it now
    // looks at UP.
    ASSERT_TRUE(jump->owner()->setPropertyValue("KeyMapping", "key", &up));
    EXPECT_FALSE(held("jump")) << "the old key no longer presses it";
    InputManager::setKeyDown(Key::UP, true);
    EXPECT_TRUE(held("jump"));
    // Moving the key must keep the event connection made under the same name.
    EXPECT_TRUE(mappings->hasEventTarget("jump", 0));
}

TEST_F(KeyMappingTest, TwoDeclarationsOfOneNameReplaceEachOther)
{
    KeyMapping* first = declare("mapping=\"flap\" key=\"SPACE\"");
    // Both declarations share one entry under the name, and the later one overwrites the key.
    KeyMapping* second = declare("mapping=\"flap\" key=\"UP\"");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mappings->getMapping("flap", 0).key, Key::UP);
    // The entry now holds the second declaration's key, yet deactivating the first removes it, and
    // the second does not put it back. Activating the first again writes its own key, SPACE.
    first->setActive(false);
    EXPECT_EQ(mappings->mappings().count(MappingManager::key("flap", 0)), 0u) << "removing either removes it";
    first->setActive(true);
    EXPECT_EQ(mappings->getMapping("flap", 0).key, Key::SPACE);
}

TEST_F(KeyMappingTest, AnotherMappingsEventsReachTheNodeUntilItGoes)
{
    declare("mapping=\"dash\" key=\"SPACE\"");
    // The event names a different mapping than the declaration's own, so this node listens to
    // "dash" without defining its key.
    KeyMapping* listener = declare("mapping=\"other\" event=\"dash\"");
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(mappings->hasEventTarget("dash", 0));
    // Removing the listener takes away its event target alone; the mapping itself belongs to the
    // first declaration.
    listener->owner()->removeComponent(listener, true);
    EXPECT_FALSE(mappings->hasEventTarget("dash", 0));
    EXPECT_EQ(mappings->getMapping("dash", 0).key, Key::SPACE) << "the other declaration's mapping stays";
}

} // namespace
