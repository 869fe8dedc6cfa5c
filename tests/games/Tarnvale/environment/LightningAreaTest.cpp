// The lightning area: bolts made from the template, turns in order that
// skip busy bolts, a new amount at run time, and areas without bolts.
#include "LightningFixture.h"

#include "Tarnvale/environment/FlashPulser.h"
#include "Tarnvale/environment/LightningArea.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace KorrinGames::Test {

// Drives lightning areas through their turns and checks which bolt strikes, where it lands, and
// what the cursor and the task do afterwards. The set-up registers the bolt template and lays the
// ground first, so both exist before an area is loaded. Tests then take turns in two ways:
// endFrame moves the clock until the area's task is due, while spawn() takes a turn at once. Bolts
// are looked up through their pool handles, because a new amount replaces them.
class LightningAreaTest : public LightningTest {
protected:
    void SetUp() override
    {
        LightningTest::SetUp();
        TiXmlDocument document;
        // The root element is needed so that FirstChildElement below yields the bolt's own node.
        document.Parse(("<root>" + boltXml(R"(templateName="Bolt")", R"(idleDuration="0")") + "</root>").c_str());
        the<KRN::TemplateManager>()->parseScene(document.RootElement()->FirstChildElement(),
                                                KRN::FixedSymbolize("level"));
        ground(10.0f);
    }

    // An area over the ground (x -20 to 20, y 0 to 50) with those attributes.
    LightningArea* area(const std::string& attributes)
    {
        KRN::Node* node = load((R"(<node name="storm"><Path points="-20 0, 20 0, 20 50, -20 50"/><LightningArea )" +
                                attributes + "/></node>")
                                   .c_str());
        // The tests read the bolts, the cursor and the task straight from the returned area, so it
        // has to be started here.
        start();
        return node->getComponent<LightningArea>();
    }
    static Lightning* boltAt(LightningArea* a, size_t i)
    {
        // The handle of a destroyed node resolves to null, and that null is passed on; an index
        // past the list throws from at() instead.
        KRN::Node* node = KRN::Node::get(a->bolts().at(i));
        return node ? node->getComponent<Lightning>() : nullptr;
    }
};

TEST_F(LightningAreaTest, MakesItsBoltsAsUnnamedRootsAndStrikesInsideItsBox)
{
    // Equal limits take the chance out of the turn: the strike is vertical and the task waits
    // exactly 1 s.
    LightningArea* a = area(R"(templateName="Bolt" amount="3" minAngle="0" maxAngle="0" idleDuration="1 1")");
    ASSERT_EQ(a->bolts().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        Lightning* b = boltAt(a, i);
        ASSERT_NE(b, nullptr);
        // The bolts do not hang under the storm node, so their positions can be read as world
        // positions below.
        EXPECT_EQ(b->owner()->parent(), nullptr);
        EXPECT_FALSE(b->busy());
    }
    EXPECT_EQ(a->cursor(), 0u);
    EXPECT_TRUE(the<KRN::TaskManager>()->isPending(a->task()));
    EXPECT_NEAR(the<KRN::TaskManager>()->timeUntilCompletion(a->task()), 1.0f, 1e-4f);
    endFrame(1.0); // the first turn
    EXPECT_TRUE(boltAt(a, 0)->busy());
    // At angle 0 the bolt ends 125 straight below its node: a node at y 135 gives an end at 10,
    // the top of the ground. The x stays random within the box, hence the range checks.
    const KRN::V2f end = boltAt(a, 0)->owner()->position() - KRN::V2f(0.0f, 125.0f);
    EXPECT_NEAR(end.y, 10.0f, 1e-3f);
    EXPECT_GE(end.x, -20.0f);
    EXPECT_LE(end.x, 20.0f);
    EXPECT_EQ(a->cursor(), 1u);
    // A turn has to schedule the next one, or the storm would stop after its first strike.
    EXPECT_TRUE(the<KRN::TaskManager>()->isPending(a->task()));
}

TEST_F(LightningAreaTest, ABusyBoltIsSkippedAndTheNextGetsTheTurn)
{
    LightningArea* a = area(R"(templateName="Bolt" amount="2" minAngle="0" maxAngle="0")");
    // Two turns occupy both bolts and take the cursor from 0 to 1 and round to 0 again.
    a->spawn();
    a->spawn();
    const KRN::PoolHandle first = boltAt(a, 0)->strikeAction();
    const KRN::PoolHandle second = boltAt(a, 1)->strikeAction();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(a->cursor(), 0u);
    a->spawn(); // the first is still striking
    // An unchanged handle shows that the running strike was not restarted. The turn is still used
    // up: the cursor moves on by one.
    EXPECT_EQ(boltAt(a, 0)->strikeAction(), first);
    EXPECT_EQ(a->cursor(), 1u);
    // Frees the second bolt in mid-strike, so the turn that now falls to it can start a new
    // strike, seen by its new handle.
    boltAt(a, 1)->setIdle(nullptr);
    a->spawn();
    EXPECT_NE(boltAt(a, 1)->strikeAction(), second);
    EXPECT_EQ(a->cursor(), 0u);
}

TEST_F(LightningAreaTest, ANewAmountAtRunTimeMakesFreshBoltsWithTheCursorFirst)
{
    LightningArea* a = area(R"(templateName="Bolt" amount="2")");
    // A copy, because setAmount puts other handles in the area's own list.
    const std::vector<KRN::PoolHandle> old = a->bolts();
    // Moves the cursor to 1 first; otherwise the reset to 0 below would prove nothing.
    a->spawn();
    a->setAmount(3);
    ASSERT_EQ(a->bolts().size(), 3u);
    EXPECT_EQ(a->cursor(), 0u);
    for (KRN::PoolHandle h : old)
        EXPECT_EQ(KRN::Node::get(h), nullptr);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(boltAt(a, i), nullptr);
    // Zero only stops the turns: the bolts stay.
    a->setAmount(0);
    EXPECT_EQ(a->bolts().size(), 3u);
    a->spawn();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(boltAt(a, i)->busy());
}

TEST_F(LightningAreaTest, WithoutBoltsTheTaskStillFires)
{
    // One way of having no bolts, with the total of notices expected after both the load and the
    // later setAmount.
    struct Case {
        const char* attributes;
        int notices;
    };
    for (const Case& c : {Case{R"(templateName="Bolt" amount="0")", 0}, Case{R"(amount="4")", 0},
                          Case{R"(templateName="NoSuchBolt" amount="4")", 1}}) {
        SCOPED_TRACE(c.attributes);
        // The counter is shared by the whole test program, so each round starts it from zero.
        lightningNotices = 0;
        LightningArea* a = area(std::string(c.attributes) + R"( idleDuration="2 2")");
        EXPECT_TRUE(a->bolts().empty());
        // Each pass advances exactly one 2 s turn, so the task must have renewed itself three
        // times by the end.
        for (int turn = 0; turn < 3; ++turn) {
            EXPECT_TRUE(the<KRN::TaskManager>()->isPending(a->task()));
            endFrame(2.0);
        }
        EXPECT_TRUE(the<KRN::TaskManager>()->isPending(a->task()));
        a->setAmount(2); // an unknown template is reported once
        EXPECT_EQ(lightningNotices, c.notices);
        KRN::NodeManager::destroy(a->owner(), false);
    }
}

TEST_F(LightningAreaTest, DestroyedAreaCancelsItsTask)
{
    LightningArea* a = area(R"(templateName="Bolt" amount="1")");
    // Taken before the destruction, since the area may not be read after it.
    const KRN::PoolHandle task = a->task();
    KRN::NodeManager::destroy(a->owner(), false);
    EXPECT_FALSE(the<KRN::TaskManager>()->isPending(task));
    endFrame(10.0); // nothing runs on the freed area
}

TEST_F(LightningAreaTest, TheStormClassesRegisterTheirPropertiesInOrderWithTheirDefaults)
{
    using Names = std::vector<std::string>;
    // Whole vectors are compared, so a missing, extra or reordered property fails as well.
    EXPECT_EQ(propertiesWithSavedMark("Lightning"), (Names{"idleDuration", "loadDuration", "fireDuration", "damage",
                                                     "destructive", "previewOverlap", "stunImpulseFactor"}));
    EXPECT_EQ(propertiesWithSavedMark("LightningArea"),
              (Names{"amount", "templateName", "minAngle", "maxAngle", "idleDuration"}));
    EXPECT_EQ(propertiesWithSavedMark("FlashPulser"), (Names{"targetAlpha"}));
    // A default-constructed Def holds the values a component gets when its attributes are left
    // out.
    const Lightning::Def bolt;
    EXPECT_EQ(bolt.idleDuration, 3.0f);
    EXPECT_EQ(bolt.loadDuration, 3.0f);
    EXPECT_EQ(bolt.fireDuration, 0.2f);
    EXPECT_EQ(bolt.damage, 20.0f);
    EXPECT_TRUE(bolt.destructive);
    EXPECT_EQ(bolt.previewOverlap, 1.1f);
    EXPECT_EQ(bolt.stunImpulseFactor, KRN::V2f(0.15f, 1.0f));
    const LightningArea::Def storm;
    EXPECT_EQ(storm.amount, 10u);
    EXPECT_TRUE(storm.templateName.empty());
    EXPECT_EQ(storm.minAngle, -20.0f);
    EXPECT_EQ(storm.maxAngle, 20.0f);
    EXPECT_EQ(storm.idleDuration, KRN::V2f(1.0f, 3.0f));
    EXPECT_EQ(FlashPulser::Def().targetAlpha, 1.0f);
    for (const char* className : {"Lightning", "LightningArea", "FlashPulser"})
        EXPECT_NE(KRN::ComponentManager::typeSafe(className), KRN::ComponentManager::unregisteredType) << className;
    EXPECT_STREQ(FlashPulser::_info.literalParentName, "Pulser");
}

} // namespace KorrinGames::Test
