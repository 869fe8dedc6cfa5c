// The HUD widgets: the progress bar's fill, trail, indicator and fades, the
// event-driven sprite, and the sliver count of the level's container.
#include "games/Tarnvale/GameFixture.h"

#include "Tarnvale/hud/ProgressBar.h"
#include "Tarnvale/hud/ShowSliverCount.h"
#include "Tarnvale/hud/ShowSprite.h"
#include "actions/ActionManager.h"
#include "components/flow/UniqueObject.h"
#include "components/logic/Store.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Notices.h"
#include "core/PropertyReference.h"
#include "gameflow/UniqueObjectManager.h"

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Filled by the subscriber below and emptied in SetUp, so a test sees only the notices raised
// since its own start. It is a global because the subscriber is a plain function with no object to
// keep them in.
std::vector<std::string> g_hudNotices;

// Level and node are ignored, so a notice of whatever severity counts. The text is copied into a
// string, so nothing here relies on the pointer after the call.
void recordHudNotice(WarnLevel::Levels, const char* text, Node*) { g_hudNotices.push_back(text); }

// Fixture for the widget tests: game time moves only by advance(), and each notice raised during a
// test is kept for it to check.
class HudTest : public KorrinGames::Test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Singleton<PropertyReferenceManager>::instance()->init();
        Singleton<ActionManager>::instance()->init();
        // Emptied before subscribing, so the list holds nothing from the test before.
        g_hudNotices.clear();
        previous = Notices::subscribe(&recordHudNotice);
    }
    void TearDown() override
    {
        // The earlier subscriber comes back first, so notices raised by the rest of the teardown
        // are not recorded.
        Notices::subscribe(previous);
        // The action manager is a singleton that outlives the test; a trail or fade still running
        // would otherwise carry over into the next one.
        Singleton<ActionManager>::instance()->killAll();
        GameTest::TearDown();
        // Slivers stored by the count test would otherwise still count in a later test.
        the<UniqueObjectManager>()->reset();
        Singleton<PropertyReferenceManager>::instance()->clear();
    }
    // Game time of the actions.
    static void advance(float seconds) { Singleton<ActionManager>::instance()->advance(seconds, seconds); }

    // The subscriber that was in place before SetUp, kept so that TearDown can put it back.
    Notices::Subscriber previous = nullptr;
};

// A bar of length 10 centred at x 2, with its value and maximum in stores
// beside it; `children` replaces the bar's standard children.
std::string barLevel(float value, float most, const std::string& children = "")
{
    // The three sprites have different alphas (0.5, the default, 0.8), so the fade test can tell
    // that each returns to its own. The indicator stands at 7, the right end of the full bar (2 +
    // 5), and its particles start switched off so that a test can see them switched on.
    const std::string standard =
        "<node name=\"background\" position=\"2 0\"><SpriteRenderer size=\"10 1\" blendColor=\"1 1 1 0.5\"/></node>"
        "<node name=\"middleground\" position=\"2 0\"><SpriteRenderer size=\"10 1\"/></node>"
        "<node name=\"foreground\" position=\"2 0\"><SpriteRenderer size=\"10 1\" blendColor=\"1 1 1 0.8\"/></node>"
        "<node name=\"indicator\" position=\"7 0\"><node name=\"particles\"><ParticleSystem enabled=\"false\"/></node>"
        "</node>";
    // The value paths start at the root, so the names "cur" and "max" here must match them. An
    // empty `children` means the standard set, so a bar with no children at all cannot be asked
    // for.
    return "<node name=\"hud\"><node name=\"cur\"><StoreF32 value=\"" + std::to_string(value) +
           "\"/></node><node name=\"max\"><StoreF32 value=\"" + std::to_string(most) +
           "\"/></node><node name=\"bar\"><ProgressBar currentValuePath=\"root.cur:StoreF32/value\" "
           "maxValuePath=\"root.max:StoreF32/value\" increaseEvent=\"up\" decreaseEvent=\"down\"/>" +
           (children.empty() ? standard : children) + "</node></node>";
}

// Shortcuts into a level made by barLevel with its standard children. The pointers are not owned
// and hold only as long as the loaded level does.
struct BarNodes {
    Node* bar;
    Node* middle;
    Node* front;
    Node* indicator;
    KorrinGames::ProgressBar* component;
    // Members are initialised in the order they are declared, and the others are looked up through
    // `bar`, so it must stay declared first.
    explicit BarNodes(Node* hud)
        : bar(hud->getChild(Symbolize("bar"), false)), middle(bar->getChild(Symbolize("middleground"), false)),
          front(bar->getChild(Symbolize("foreground"), false)), indicator(bar->getChild(Symbolize("indicator"), false)),
          component(bar->getComponent<KorrinGames::ProgressBar>())
    {
    }
};

// Changes only the store; the tests send the bar its "down" event themselves afterwards. The value
// goes by address, so it must be a float as the store holds.
void setValue(Node* hud, const char* store, float value)
{
    hud->getChild(Symbolize(store), false)->setPropertyValue("StoreF32", "value", &value);
}

TEST_F(HudTest, TheBarFillsToItsProgressWithTheIndicatorAtTheEnd)
{
    struct Case {
        float value;
        float most;
        float progress;
    };
    // Progress is held between 0 and 1: 150 of 100 gives 1 and -20 gives 0. A maximum of 0 gives 0
    // whatever the value, where a plain division would give NaN for 0 of 0 and infinity for 5 of
    // 0.
    const Case cases[] = {{30, 100, 0.3f}, {150, 100, 1.0f}, {-20, 100, 0.0f}, {0, 0, 0.0f}, {5, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.most));
        Node* hud = load(barLevel(c.value, c.most).c_str());
        ASSERT_NE(hud, nullptr);
        BarNodes nodes(hud);
        start();
        startLevel();
        EXPECT_FLOAT_EQ(nodes.component->progress(), c.progress);
        // Length 10, centre 2: the fill's centre and its end.
        const float centre = 2.0f - (1.0f - c.progress) * 5.0f;
        EXPECT_FLOAT_EQ(nodes.middle->scale().x, c.progress) << "the middleground jumps";
        // The fill shrinks towards its left end. For 0.3 the centre is 2 - 0.7 * 5 = -1.5 and half
        // the fill is 1.5, so it still begins at -3, as the full bar does (2 - 5).
        EXPECT_FLOAT_EQ(nodes.middle->position().x, centre);
        EXPECT_FLOAT_EQ(nodes.front->scale().x, 1.0f) << "the foreground follows";
        advance(0.25f);
        // Halfway through the half second the foreground takes: from 1 towards 0.3 it is at 0.65.
        EXPECT_NEAR(nodes.front->scale().x, (1.0f + c.progress) / 2.0f, 1e-4f);
        advance(0.25f);
        EXPECT_FLOAT_EQ(nodes.front->scale().x, c.progress);
        EXPECT_FLOAT_EQ(nodes.front->position().x, centre);
        // The indicator sits at the right end of the fill: for 0.3 that is -1.5 + 1.5 = 0.
        EXPECT_FLOAT_EQ(nodes.indicator->position().x, centre + c.progress * 5.0f);
        EXPECT_FALSE(std::isnan(nodes.front->position().x) || std::isnan(nodes.front->scale().x));
        bool particles = false;
        nodes.indicator->getChild(Symbolize("particles"), false)->getPropertyValue("ParticleSystem", "enabled", &particles);
        EXPECT_TRUE(particles) << "the indicator's particles are switched on";
        // Each case loads its own level, so the last one and its running actions go first.
        NodeManager::destroy(hud, false);
        Singleton<ActionManager>::instance()->killAll();
    }
    EXPECT_TRUE(g_hudNotices.empty());
}

TEST_F(HudTest, TwoDecreasesTrailFromWhereTheMiddlegroundIsHalfASecondAfterTheSecond)
{
    Node* hud = load(barLevel(100, 100).c_str());
    BarNodes nodes(hud);
    start();
    startLevel();
    // Lets the half second of the opening fill pass, so that only the decreases move the bar from
    // here on.
    advance(0.5f);
    setValue(hud, "cur", 60);
    send(hud->getChild(Symbolize("bar"), false), "down", nullptr);
    EXPECT_FLOAT_EQ(nodes.front->scale().x, 0.6f) << "the foreground drops at once";
    EXPECT_FLOAT_EQ(nodes.middle->scale().x, 1.0f);
    advance(0.2f);
    setValue(hud, "cur", 20);
    send(hud->getChild(Symbolize("bar"), false), "down", nullptr);
    EXPECT_FLOAT_EQ(nodes.front->scale().x, 0.2f);
    // Now 0.65 s after the first decrease and 0.45 s after the second. Had the first trail lived
    // on, it would have left 1 after its half second of waiting.
    advance(0.45f);
    EXPECT_FLOAT_EQ(nodes.middle->scale().x, 1.0f) << "the first trail was removed; the second waits";
    // Ends the second trail's wait exactly, so the next quarter second is half of its run: 1 - 0.8
    // / 2 = 0.6.
    advance(0.05f);
    advance(0.25f);
    EXPECT_NEAR(nodes.middle->scale().x, 0.6f, 1e-4f) << "halfway from 1 to 0.2";
    advance(0.25f);
    EXPECT_FLOAT_EQ(nodes.middle->scale().x, 0.2f);
    EXPECT_FLOAT_EQ(nodes.middle->position().x, 2.0f - 0.8f * 5.0f);
}

TEST_F(HudTest, ShowDuringAHideReturnsToTheRecordedAlphasInThreeTenths)
{
    Node* hud = load(barLevel(50, 100).c_str());
    BarNodes nodes(hud);
    start();
    startLevel();
    auto alpha = [&](const char* child) {
        return nodes.bar->getChild(Symbolize(child), false)->getComponent<SpriteRenderer>()->blendColor().a;
    };
    nodes.component->show();
    advance(0.1f);
    EXPECT_FLOAT_EQ(alpha("background"), 0.5f) << "shown: nothing to change";
    // Hiding takes half a second, so after 0.25 s each alpha is at half its recorded value: the
    // foreground at 0.4, the background at 0.25.
    ASSERT_TRUE(nodes.bar->triggerPropertyCallback("ProgressBar", "hide"));
    advance(0.25f);
    EXPECT_NEAR(alpha("foreground"), 0.4f, 1e-4f);
    ASSERT_TRUE(nodes.bar->triggerPropertyCallback("ProgressBar", "show"));
    advance(0.15f);
    EXPECT_NEAR(alpha("foreground"), 0.6f, 1e-4f) << "from 0.4 to 0.8 in 0.3 s";
    EXPECT_NEAR(alpha("background"), 0.375f, 1e-4f) << "from 0.25 to 0.5";
    advance(0.15f);
    EXPECT_FLOAT_EQ(alpha("foreground"), 0.8f);
    EXPECT_FLOAT_EQ(alpha("middleground"), 1.0f);
    ASSERT_TRUE(nodes.bar->triggerPropertyCallback("ProgressBar", "hide"));
    advance(0.25f);
    // Called twice with no time between, so the first fade has not begun when the second call
    // comes. The foreground starts from 0.4 again and must still be at 0.6 after 0.15 s.
    nodes.component->show();
    nodes.component->show();
    advance(0.15f);
    EXPECT_NEAR(alpha("foreground"), 0.6f, 1e-4f) << "a fade not started yet counts as running: 0.3 s";
}

TEST_F(HudTest, ABarMissingChildrenIsReportedOnceAndNeverFails)
{
    // The foreground child exists but has no sprite, and is reported as missing just like the
    // children that are not there.
    Node* hud = load(barLevel(30, 100, "<node name=\"background\" position=\"2 0\"><SpriteRenderer size=\"10 1\"/>"
                                       "</node><node name=\"foreground\"/>")
                         .c_str());
    start();
    startLevel();
    // An assertion that stops the test, since the next line reads the first entry.
    ASSERT_EQ(g_hudNotices.size(), 1u);
    EXPECT_EQ(g_hudNotices[0], "ProgressBar: has no child middleground, foreground, indicator, particles; that part "
                               "stays as it is");
    Node* bar = hud->getChild(Symbolize("bar"), false);
    send(bar, "down", nullptr);
    send(bar, "up", nullptr);
    // Longer than the trail's wait and run together, so whatever the two events started has had
    // time to act on the missing parts.
    advance(1.5f);
    EXPECT_EQ(g_hudNotices.size(), 1u);
}

TEST_F(HudTest, TheSpriteFollowsItsEventsWhileActive)
{
    // The named sprite comes second, so taking the node's first renderer would pick the wrong one.
    Node* n = load("<node name=\"n\"><SpriteRenderer name=\"other\" visible=\"true\"/>"
                   "<SpriteRenderer name=\"paused\" visible=\"true\"/>"
                   "<ShowSprite spriteName=\"paused\" showEventName=\"on\" hideEventName=\"off\"/></node>");
    start();
    startLevel();
    auto* show = n->getComponent<KorrinGames::ShowSprite>();
    SpriteRenderer* sprite = n->getComponent<SpriteRenderer>(Symbolize("paused"));
    SpriteRenderer* other = n->getComponent<SpriteRenderer>(Symbolize("other"));
    ASSERT_EQ(show->sprite(), sprite);
    struct Step {
        const char* what;
        bool visible;
    };
    // Each step starts from the state the one before left, so their order matters. Deactivating
    // hides the sprite, and activating does not bring it back: the next show event does. After the
    // show event is renamed, "on" is no longer heard, and with an empty hide event "off" leaves
    // the sprite visible.
    const Step steps[] = {
        {"loaded", true}, {"off", false}, {"on", true},           {"deactivate", false}, {"on", false},
        {"off", false},   {"activate", false}, {"on", true},      {"showEvent=again", false}, {"on", false},
        {"again", true},  {"hideEvent=", true}, {"off", true},
    };
    for (const Step& step : steps) {
        const std::string what = step.what;
        if (what == "deactivate" || what == "activate")
            show->setActive(what == "activate");
        else if (what == "showEvent=again")
            show->setShowEventName(Symbolize("again"));
        else if (what == "hideEvent=")
            show->setHideEventName(Symbol());
        else if (what != "loaded")
            send(n, step.what, nullptr);
        EXPECT_EQ(sprite->visible(), step.visible) << "after step " << (&step - steps) << ": " << what;
    }
    EXPECT_TRUE(other->visible()) << "only the named sprite";
}

TEST_F(HudTest, ASpriteWithoutAMatchingRendererIgnoresItsEvents)
{
    // The only renderer has another name, and it is not taken in place of the one asked for.
    Node* n = load("<node name=\"n\"><ShowSprite spriteName=\"none\" showEventName=\"on\"/>"
                   "<SpriteRenderer name=\"some\"/></node>");
    start();
    startLevel();
    send(n, "on", nullptr);
    EXPECT_EQ(n->getComponent<KorrinGames::ShowSprite>()->sprite(), nullptr);
    EXPECT_TRUE(n->getComponent<SpriteRenderer>()->visible());
}

TEST_F(HudTest, TheSliverCountShowsStoredOverCapacityOfTheRootsContainer)
{
    // The container is on the root and the label two levels below it, so the count has to be found
    // through the root of the tree.
    Node* level = load("<node name=\"level\"><UniqueObject/><SliverContainer templateName=\"sliver\" "
                       "capacity=\"10\"/><node name=\"hud\"><node name=\"count\"><BitmapFontLabel text=\"?\"/><ShowSliverCount/>"
                       "</node></node></node>");
    ASSERT_NE(level, nullptr);
    std::vector<Node*> slivers;
    for (int i = 0; i < 3; ++i)
        slivers.push_back(load(("<node name=\"sliver" + std::to_string(i) + "\"><UniqueObject/></node>").c_str()));
    start();
    startLevel();
    Node* count = level->getChildByPath("hud.count");
    ASSERT_NE(count, nullptr);
    // The label's text is brought up to date in this stage, so it has to run before each look at
    // the text.
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(count->getComponent<BitmapFontLabel>()->text(), "0/10");
    for (Node* sliver : slivers) {
        // As if made from the template "sliver".
        sliver->getComponent<UniqueObject>()->setTemplateName(FixedSymbolize("sliver"));
        // The level's container stores the sliver on this event; the template name set just before
        // matches the one it is given in the level.
        send(level, "onEnter", sliver);
    }
    // The frame's animation stage, before its drawing, shows the new count.
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(count->getComponent<BitmapFontLabel>()->text(), "3/10");
    // Passed by address, so its type must be the property's own. No sliver comes in here: the text
    // has to follow a change of capacity alone.
    const uint32_t seven = 7;
    ASSERT_TRUE(level->setPropertyValue("SliverContainer", "capacity", &seven));
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(count->getComponent<BitmapFontLabel>()->text(), "3/7");
    EXPECT_TRUE(g_hudNotices.empty());
}

TEST_F(HudTest, ASliverCountWithoutAContainerIsReportedOnceAndShowsNothing)
{
    Node* level = load("<node name=\"level\"><node name=\"count\"><BitmapFontLabel text=\"?\"/><ShowSliverCount/>"
                       "</node></node>");
    start();
    startLevel();
    // Two frames, to show that the notice is not repeated with each update; the label keeps the
    // text it was loaded with.
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    ComponentManager::updateComponents(UpdateStage::FrameAnimate);
    EXPECT_EQ(level->getChildByPath("count")->getComponent<BitmapFontLabel>()->text(), "?");
    ASSERT_EQ(g_hudNotices.size(), 1u);
    EXPECT_EQ(g_hudNotices[0], "ShowSliverCount: no SliverContainer on the root node of its tree; it shows nothing");
}

} // namespace
