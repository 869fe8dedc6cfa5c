// The display of a container's fill level: lamps lit in proportion, pulses,
// and darkening when switched off.
#include "gameflow/UniqueObjectFixture.h"

#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "components/flow/ShowUniqueObjectContainerRenderersOnEvent.h"
#include "components/flow/UniqueObjectContainer.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"

#include <string>
#include <vector>

namespace KRN::Test {

// A renderer that draws nothing: the display only reads and writes colours.
class LampRenderer : public RenderBase2D {
    // Lets the class be created by its name from the level markup and found as a RenderBase2D by
    // the display.
    KRN_COMPONENT(LampRenderer, RenderBase2D, 0)
public:
    struct Def : RenderBase2D::Def {};
    // Empty on purpose: the lamps' colours change only through the display, its actions or the
    // test.
    void update(UpdateStage::Enum) {}
};
KRN_REGISTER_COMPONENT(LampRenderer)

class Display : public UniqueObjectTest {
protected:
    // The base fixture comes first, since play() works on what it sets up. The save user is chosen
    // here for all tests, so that shards registered before a level start are still there once it
    // has loaded.
    void SetUp() override
    {
        UniqueObjectTest::SetUp();
        Singleton<ActionManager>::instance()->init();
        play();
    }
    void TearDown() override
    {
        // Fades and pulses can still be running when a test ends; they are dropped before the
        // fixture takes down the rest.
        Singleton<ActionManager>::instance()->killAll();
        UniqueObjectTest::TearDown();
    }

    // A pedestal of that capacity holding `stored` shards, with `lamps` lamps
    // below "pedestal.lamps" and the display's own settings.
    void start(unsigned capacity, unsigned stored, unsigned lamps, const std::string& settings)
    {
        // The registry is filled before the level starts, because the display takes its first fill
        // level while loading.
        setStored(stored);
        std::string lampNodes;
        // Names run "lampa", "lampb" and so on, one letter each, so name order equals the order of
        // creation for up to 26 lamps.
        for (unsigned k = 0; k < lamps; ++k)
            lampNodes += "<node name=\"lamp" + std::string(1, char('a' + k)) + "\"><LampRenderer/></node>";
        // The "lamps" node carries a renderer of its own that must not count as a lamp. "frame"
        // and "inner" are the targets for tests that use "lightoffNodes".
        startLevel("", R"(<node name="pedestal"><UniqueObject/><UniqueObjectContainer templateName="shard" capacity=")" +
                           std::to_string(capacity) + R"("/>
                <ShowUniqueObjectContainerRenderersOnEvent event="refresh" lightupNodes="owner.lamps" )" +
                           settings + R"(/>
                <node name="lamps"><LampRenderer/>)" + lampNodes + R"(</node>
                <node name="frame"><LampRenderer/><node name="inner"><LampRenderer/></node></node>
            </node>)");
    }

    // The pedestal's shards in the registry.
    void setStored(unsigned stored)
    {
        const UniqueObjectInfo pedestal = identity("Level.alpha", "pedestal", "");
        // Purging first makes a repeated call replace the shards instead of adding to them. As a
        // purge also drops the list, the storage has to be registered again before shards are
        // stored. The display is not told, so a running level shows the new count only after a
        // refresh.
        m_registry->purgeTemplateObjects(pedestal);
        m_registry->registerTemplateStorage("shard", pedestal);
        for (unsigned k = 0; k < stored; ++k)
            m_registry->storeTemplateObject(pedestal, identity("Level.beta", ("cave.shard" + std::to_string(k)).c_str(), "shard"));
    }

    static ShowUniqueObjectContainerRenderersOnEvent* display()
    {
        return node("pedestal")->getComponent<ShowUniqueObjectContainerRenderersOnEvent>();
    }
    // The alpha of each lamp, in display order, as "1" or "0" (or the value).
    static std::string lit()
    {
        // One character per lamp makes a whole row comparable at once. The exact float comparison
        // works because finished lamps are set to precisely 0 or 1; a value in between shows as
        // "?".
        std::string out;
        for (RenderBase2D* r : display()->lightupRenderers()) {
            const float a = r->renderInfo().blendColor.a;
            out += a == 1.0f ? "1" : a == 0.0f ? "0" : "?";
        }
        return out;
    }
    static void refresh() { Singleton<EventManager>::instance()->getEvent(node("pedestal"), "refresh")->emit(nullptr); }
    // The delay that starts lamp i's pulse; -1 without a pulse.
    static float pulseDelay(size_t i)
    {
        // A pulse is a sequence whose first child is the delay before the fade. A lamp without a
        // pulse has a null handle, which gives no action and so -1, a value no delay can have.
        auto* sequence = static_cast<Actions::Sequence*>(Singleton<ActionManager>::instance()->getAction(display()->pulseOf(i)));
        return sequence ? sequence->children().front()->duration() : -1.0f;
    }
};

// Each case starts a level of its own, and the fade duration is given because lamps stay dark at
// the start without one.
TEST_F(Display, TheFillLevelLightsItsShareOfTheLamps)
{
    struct Case {
        unsigned capacity, stored, lamps;
        const char* lit;
    };
    // The share is stored / capacity * lamps: 3 / 5 * 10 lights 6. With 1 / 4 * 2 = 0.5 one lamp
    // is lit, so a single object already shows. More objects than places (5 of 2) light no more
    // than the 3 lamps there are, and a capacity of 0 counts as full.
    for (const Case& c : {Case{5, 3, 10, "1111110000"}, Case{4, 1, 2, "10"}, Case{4, 0, 3, "000"}, Case{2, 5, 3, "111"},
                          Case{0, 0, 3, "111"}}) {
        SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.stored) + " " + std::to_string(c.lamps));
        start(c.capacity, c.stored, c.lamps, R"(fadeDuration="0.5")");
        EXPECT_EQ(lit(), c.lit);
        // The count the display remembers as shown must match the one it works out from the
        // container.
        EXPECT_EQ(display()->shownCount(), display()->numActiveRenderers());
        m_registry->reset();
    }
}

TEST_F(Display, TheLampsAreTheRenderersBelowTheChildrenInNameOrder)
{
    // The lists accept paths relative to the owner and full names, separated by commas, and an
    // entry such as "nowhere" that finds no node is passed over. "b" is written before "a" to show
    // that the order comes from the names and not from the file.
    startLevel("", R"(<node name="pedestal"><UniqueObject/><UniqueObjectContainer templateName="shard" capacity="2"/>
        <ShowUniqueObjectContainerRenderersOnEvent lightupNodes="owner.lamps,nowhere" lightoffNodes="pedestal.frame"/>
        <node name="lamps"><LampRenderer name="own"/>
            <node name="b"><LampRenderer name="b"/><node name="deep"><LampRenderer name="deep"/></node></node>
            <node name="a"><LampRenderer name="a"/></node>
        </node>
        <node name="frame"><LampRenderer name="f"/><node name="inner"><LampRenderer name="i"/></node></node>
    </node>)");
    std::vector<std::string> names;
    for (RenderBase2D* r : display()->lightupRenderers())
        names.emplace_back(r->name().c_str());
    // "own" is missing because light-up nodes contribute only what is below them; "deep" follows
    // directly after its parent "b".
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "deep"}));
    names.clear();
    for (RenderBase2D* r : display()->lightoffRenderers())
        names.emplace_back(r->name().c_str());
    // Light-off nodes differ: the named node's own renderer belongs to the list and comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"f", "i"}));
    // The markup never asks for blending; the display has to switch it on for its nodes, or
    // changes of alpha would not show.
    EXPECT_TRUE(node("pedestal.lamps.a")->blendable());
    EXPECT_TRUE(node("pedestal.frame")->blendable());
}

TEST_F(Display, WithoutAFadeDurationARefreshOnlyDarkensAndNothingPulses)
{
    start(4, 2, 4, "");
    EXPECT_EQ(lit(), "0000") << "lamps start dark and are lit only with a fade duration";
    // Half alpha is neither lit nor dark, so afterwards it marks the lamps that the refresh did
    // not touch.
    for (RenderBase2D* r : display()->lightupRenderers())
        r->renderInfo().blendColor.a = 0.5f;
    // One of four shards is due one lamp of four. That lamp keeps its 0.5 since nothing lights up
    // without a fade duration, while the other three are darkened.
    setStored(1);
    refresh();
    EXPECT_EQ(lit(), "?000");
    display()->pulse();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(pulseDelay(i), -1.0f);
}

TEST_F(Display, IgnoringStoredObjectsLeavesEveryLampDarkAtStart)
{
    // The container is full, 5 of 5, yet the start shows nothing. The setting affects only the
    // start: the refresh below counts the stored objects again and lights all five.
    start(5, 5, 5, R"(fadeDuration="1" ignoreStoredObjects="true")");
    EXPECT_EQ(lit(), "00000");
    refresh();
    EXPECT_EQ(lit(), "11111");
}

TEST_F(Display, PulsesStartOneAfterAnotherFromTheFirstUnlitLamp)
{
    // 8 lamps, capacity 4: two lamps per object (ratio 2); 1 stored lights 2.
    start(4, 1, 8, R"(fadeDuration="1" pulseDuration="2" pulseAlpha="0.25")");
    ASSERT_EQ(lit(), "11000000");
    display()->pulse();
    // This comes to 0.2 s, so the first unlit lamp, number 2, starts at 0 s, lamp 3 at 0.2 s and
    // lamp 7 at 1.0 s.
    const float step = 2.0f * 2.0f / 10.0f / 2.0f;
    EXPECT_EQ(pulseDelay(0), -1.0f);
    EXPECT_EQ(pulseDelay(1), -1.0f);
    for (size_t i = 2; i < 8; ++i)
        EXPECT_FLOAT_EQ(pulseDelay(i), float(i - 2) * step) << i;

    // With "pulseAll" every lamp pulses, counted from the first.
    display()->getProperty("pulseAll")->setString(display(), "true");
    // Pulsing again replaces the delays of the pulses already under way: lamp 2 now waits 0.4 s
    // instead of 0, and lamp 7 waits 1.4 s.
    display()->pulse();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(pulseDelay(i), float(i) * step) << i;

    // A pulse fades the lamp to "pulseAlpha" in 0.8 s, back in 0.8 s, then says so.
    ActionManager* actions = Singleton<ActionManager>::instance();
    actions->advance(0.4f, 0.4f);
    // Lamp 0 has no delay, so after 0.4 of 0.8 s it is halfway from 1 to 0.25, at 0.625.
    EXPECT_FLOAT_EQ(display()->lightupRenderers()[0]->renderInfo().blendColor.a, 1.0f - 0.75f * 0.5f);
    actions->advance(0.4f, 0.4f);
    actions->advance(0.8f, 0.8f);
    // After 1.6 s in all, lamp 0 has run both halves of its pulse and ends at 0, although it was
    // lit before. The refresh further down is what lights it again.
    EXPECT_FLOAT_EQ(display()->lightupRenderers()[0]->renderInfo().blendColor.a, 0.0f);
    EXPECT_TRUE(display()->pulseOf(0).isNull()) << "\"pulseDone\" forgets the pulse";
    // Lamp 7 started at 1.4 s and is only 0.2 s into its pulse, so it is still tracked.
    EXPECT_FALSE(display()->pulseOf(7).isNull());

    // A refresh stops the pulses it tracks and shows the fill level again.
    refresh();
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(pulseDelay(i), -1.0f) << i;
    EXPECT_EQ(lit(), "11000000");
}

TEST_F(Display, LampsBelowTheShownCountPulseAtOnce)
{
    start(4, 4, 4, R"(fadeDuration="1")");
    ASSERT_EQ(display()->shownCount(), 4u);
    // The registry drops to one shard without a refresh, so the display still has 4 lamps on
    // record as shown while only 1 is due.
    setStored(1);
    display()->pulse();
    EXPECT_EQ(pulseDelay(0), -1.0f);
    // Lamps 1 to 3 are no longer due but lie below the shown count of 4, so they start together at
    // 0 instead of one after another.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(pulseDelay(i), 0.0f) << i;
}

TEST_F(Display, SwitchingOffDarkensTheLampsAndTheLightOffNodes)
{
    start(2, 2, 2, R"(lightoffNodes="pedestal.frame")");
    // The node's own renderer comes first and the one below it second, which the two indices rely
    // on.
    RenderBase2D* frame = display()->lightoffRenderers()[0];
    RenderBase2D* inner = display()->lightoffRenderers()[1];
    // Different values in each channel show that the colour goes to black while the alpha of 0.8
    // is kept.
    frame->renderInfo().blendColor = Color4f(0.5f, 0.6f, 0.7f, 0.8f);
    // Without a fade duration the lamps started dark, so they are lit by hand; otherwise the check
    // for "00" would pass without any darkening.
    for (RenderBase2D* r : display()->lightupRenderers())
        r->renderInfo().blendColor.a = 1.0f;
    display()->setActive(false);
    // Lamps are darkened through their alpha, light-off nodes through their colour with the alpha
    // left alone.
    EXPECT_EQ(lit(), "00");
    EXPECT_EQ(frame->renderInfo().blendColor, Color4f(0.0f, 0.0f, 0.0f, 0.8f));
    EXPECT_EQ(inner->renderInfo().blendColor, Color4f(0.0f, 0.0f, 0.0f, 1.0f));

    // With a fade duration the darkening is faded, each after a random part of it.
    display()->setActive(true);
    // Set on the running component, so the next switch-off has to use the new value.
    display()->getProperty("fadeDuration")->setString(display(), "1");
    frame->renderInfo().blendColor = Color4f(1.0f, 1.0f, 1.0f, 0.8f);
    display()->setActive(false);
    // Nothing has changed yet: the fade is carried out by actions, which move only when the action
    // manager advances.
    EXPECT_EQ(frame->renderInfo().blendColor, Color4f(1.0f, 1.0f, 1.0f, 0.8f));
    ActionManager* actions = Singleton<ActionManager>::instance();
    // The random wait is at most the fade duration of 1 s and the fade takes 1 s more, so 3 s are
    // enough whatever wait was drawn.
    for (int k = 0; k < 3; ++k)
        actions->advance(1.0f, 1.0f);
    EXPECT_EQ(frame->renderInfo().blendColor, Color4f(0.0f, 0.0f, 0.0f, 0.8f));
}

TEST_F(Display, WithoutAContainerNothingIsShown)
{
    // The stand has no container. The fade duration and "pulseAll" are set so that their absence
    // cannot be the reason why nothing happens.
    startLevel("", R"(<node name="stand"><ShowUniqueObjectContainerRenderersOnEvent event="refresh" lightupNodes="owner.lamps" fadeDuration="1" pulseAll="true"/>
        <node name="lamps"><node name="a"><LampRenderer/></node></node></node>)");
    auto* show = node("stand")->getComponent<ShowUniqueObjectContainerRenderersOnEvent>();
    RenderBase2D* lamp = show->lightupRenderers()[0];
    EXPECT_EQ(lamp->renderInfo().blendColor.a, 0.0f);
    // Neither lit nor dark, so both a lighting and a darkening by the refresh or the pulse would
    // be noticed.
    lamp->renderInfo().blendColor.a = 0.5f;
    Singleton<EventManager>::instance()->getEvent(node("stand"), "refresh")->emit(nullptr);
    show->pulse();
    EXPECT_EQ(lamp->renderInfo().blendColor.a, 0.5f);
    // The unchanged alpha alone would not rule out a pulse that is waiting to start, so the number
    // of actions is checked too.
    EXPECT_EQ(Singleton<ActionManager>::instance()->numActions(), 0u);
}

} // namespace KRN::Test
