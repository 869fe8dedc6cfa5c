// The brain's own transitions on a creature with a real world view, health
// and (in some cases) stun component.
#include "components/ai/BrainFixture.h"

#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/combat/Stunnable.h"
#include "Tarnvale/gameplay/Health.h"
#include "components/ai/BrainStateTransition.h"
#include "components/ai/Navigate.h"
#include "components/ai/WorldView.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// A creature is built from XML, its readers are set through one Senses value, its current state is
// written directly, and the brain then thinks step by step while the state is compared after each
// step. One big table covers the built-in transitions; the shorter cases cover event order and
// payloads, transitions given as data, a reader removed at run time and the reached navigation
// target. The fixture keeps the creature in m_node, so sense() and brain() work only after
// creature() has been called.
class BrainTransitionsTest : public BrainTest {
protected:
    void SetUp() override
    {
        BrainTest::SetUp();
        KorrinGames::DefaultGame().initStructs();
    }

    // What the readers report; every field as its component would have it.
    struct Senses {
        bool suspicious = false;
        bool visible = false;
        float health = 3.0f; // of 3: 0.3 and below is critical, 0 dead
        bool stunned = false;
    };

    Node* creature(bool stunnable, const char* extra = "")
    {
        m_node = level(std::string(R"(<node name="creature"><Brain/><WorldView/><Health healthMax="3"/>)") +
                       (stunnable ? "<Stunnable/>" : "") + extra + "</node>");
        // Loaded once and kept for the whole case, since a table destroys and rebuilds only the
        // creature.
        if (!m_intruder)
            m_intruder = load(R"(<node name="intruder"/>)");
        return m_node;
    }
    void sense(const Senses& s)
    {
        auto* view = get<WorldView>(m_node);
        // This has to come before setSuspicious: in the other order a calm creature would end up
        // suspicious.
        view->setIntruder(m_intruder, nullptr); // which makes it suspicious
        view->setSuspicious(s.suspicious);
        view->setIntruderVisible(s.visible);
        write(get<KorrinGames::Health>(m_node), "health", s.health);
        // Without a Stunnable the `stunned` sense has no effect, so it means something only for
        // creatures built with stunnable true.
        if (auto* stun = get<KorrinGames::Stunnable>(m_node)) {
            if (s.stunned)
                stun->stun(V2f(0.0f, 0.0f), 0.0f, -1.0f, -1.0f);
            else
                stun->recover();
        }
    }
    Brain* brain() const { return get<Brain>(m_node); }

    Node* m_node = nullptr;
    Node* m_intruder = nullptr;
};

} // namespace

TEST_F(BrainTransitionsTest, EachStateLeavesOnlyByItsOwnTransitionsFirst)
{
    using Senses = BrainTransitionsTest::Senses;
    const Senses calm{};
    // The values stand in field order: suspicious, visible, health, stunned.
    const Senses watched{true, true, 3.0f, false};
    const Senses lost{true, false, 3.0f, false};
    // Health 0.2 of 3 is below the critical 0.3 but above 0, so this creature panics and is not
    // dead.
    const Senses scared{true, false, 0.2f, false};
    struct Case {
        const char* what;
        bool stunnable;
        const char* start;
        Senses senses;
        // The length of the list is also the number of updates. A state named twice checks that
        // the brain stays there.
        std::vector<const char*> after; // the state after each update
    };
    // The senses come in by value, so the shared constants above stay as they are.
    const auto dead = [](Senses s) {
        s.health = 0.0f;
        return s;
    };
    const auto stunned = [](Senses s) {
        s.stunned = true;
        return s;
    };
    // One update makes one transition at most: calm in "alarm" goes to "alert" first and reaches
    // "routine" with the second update. A state's own transitions go before the parent's: dead and
    // suspicious in "routine" gives "panic" first, as health 0 is critical too, and "unconscious"
    // only after that. Leaving "unconscious" takes health, and with a Stunnable also an end of the
    // stun.
    std::vector<Case> cases = {
        {"suspicious and not critical", false, "routine", lost, {"alert", "alert"}},
        {"suspicious and critical", false, "routine", scared, {"panic", "panic"}},
        {"seen", false, "alert", watched, {"alarm", "alarm"}},
        {"out of sight, then calm", false, "alarm", calm, {"alert", "routine", "routine"}},
        {"out of sight, still suspicious", false, "alarm", lost, {"alert", "alert"}},
        {"panic ignores sight", false, "panic", watched, {"panic"}},
        {"panic ends when calm", false, "panic", calm, {"routine"}},
        {"rested until suspicious", false, "resting", lost, {"routine", "alert"}},
        {"accomplished has no way out of its own", false, "accomplished", watched, {"accomplished"}},
        {"the parent itself only goes unconscious", false, "conscious", scared, {"conscious"}},
        {"the parent itself, dead", false, "conscious", dead(scared), {"unconscious"}},
        {"revived", false, "unconscious", calm, {"routine"}},
        {"stunned and revived", true, "unconscious", stunned(calm), {"unconscious"}},
        {"not stunned, dead", true, "unconscious", dead(calm), {"unconscious"}},
        {"not stunned, alive", true, "unconscious", calm, {"routine"}},
        {"a death after the own transition", false, "routine", dead(lost), {"panic", "unconscious"}},
    };
    // "alive" false, or with a stun component "stunned" true, from every
    // child of "conscious", with senses under which none of its own fires.
    const std::vector<std::pair<const char*, Senses>> holding = {
        {"routine", calm}, {"resting", calm},      {"alert", lost},     {"alarm", watched},
        {"panic", lost},   {"accomplished", calm}, {"conscious", calm},
    };
    // Seven states with four rows each add 28 cases to the 16 above. The senses are picked so that
    // the state holds by itself: "alert" needs suspicion without sight, since calm would lead to
    // "routine" and sight to "alarm". Whatever moves the brain then is the parent's transition.
    for (const auto& [state, senses] : holding) {
        cases.push_back({"dead", false, state, dead(senses), {"unconscious"}});
        cases.push_back({"dead, stunnable", true, state, dead(senses), {"unconscious"}});
        cases.push_back({"stunned", true, state, stunned(senses), {"unconscious"}});
        cases.push_back({"alive and not stunned", true, state, senses, {state}});
    }
    for (const Case& c : cases) {
        creature(c.stunnable);
        // Writing the state puts the brain there without a chain of transitions that would lead to
        // it.
        write(brain(), "currentState", Symbolize(c.start));
        sense(c.senses);
        std::vector<std::string> seen;
        for (size_t i = 0; i < c.after.size(); ++i) {
            think(brain());
            seen.push_back(current(brain()));
        }
        EXPECT_EQ(seen, std::vector<std::string>(c.after.begin(), c.after.end())) << c.what << " from " << c.start;
        // The test creature has no body: its Stunnable says so when stunned.
        std::vector<std::string> texts = notices.texts();
        // Only these notices are dropped; any other unexpected one still breaks the count below.
        std::erase_if(texts, [](const std::string& text) { return text.rfind("Stunnable", 0) == 0; });
        EXPECT_EQ(texts.size(), 1u) << "only the missing navigator is reported";
        // The next creature reports its missing navigator anew, so the count has to start from
        // zero.
        notices.clear();
        NodeManager::destroy(m_node, false);
    }
}

TEST_F(BrainTransitionsTest, SeeingTheIntruderInAlertSendsExitAlertThenEnterAlarm)
{
    creature(false);
    BrainHeard heard;
    heard.listen(m_node, kBrainStateEvents);
    write(brain(), "currentState", Symbolize("alert"));
    sense({true, false, 3.0f, false});
    // The first think runs with the intruder unseen, so the brain stays in "alert". What was heard
    // up to here is thrown away, names and payloads separately, and only the step to "alarm" is
    // compared.
    think(brain());
    heard.take();
    heard.payloads.clear();
    sense({true, true, 3.0f, false});
    think(brain());
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"exitAlert", "enterAlarm"}));
    // The exit carries the state gone to, the enter the state come from.
    EXPECT_EQ(heard.payloads, (std::vector<void*>{brain()->state("alarm"), brain()->state("alert")}));
}

TEST_F(BrainTransitionsTest, DataTransitionsComeAfterTheBuiltInOnes)
{
    creature(false, R"(<BrainTestSwitch/><BrainState state="hiding"/>
        <BrainStateTransition propertyClass="BrainTestSwitch" property="on" origin="routine" target="hiding"/>)");
    // The switch is on from the start, so the way from "routine" to "hiding" is open in the very
    // first think. Suspicion still wins and gives "alert"; calm leads back to "routine", and only
    // the third think, with no built-in transition due, takes the data one.
    get<BrainTestSwitch>(m_node)->on = true;
    sense({true, false, 3.0f, false});
    think(brain());
    EXPECT_EQ(current(brain()), "alert");
    sense({});
    think(brain());
    EXPECT_EQ(current(brain()), "routine");
    think(brain());
    EXPECT_EQ(current(brain()), "hiding");
}

TEST_F(BrainTransitionsTest, AWorldViewRemovedWhileTheBrainRunsIsNeverRead)
{
    creature(false);
    sense({true, false, 3.0f, false});
    think(brain());
    EXPECT_EQ(current(brain()), "alert");
    m_node->removeComponent(get<WorldView>(m_node), true);
    // Suspicion was true when the view went. Taking the missing view for a calm one would lead to
    // "routine" within these five thinks.
    think(brain(), 5);
    EXPECT_EQ(current(brain()), "alert") << "a gone reader holds nothing, not even \"suspicious\" false";
    // The other readers go on working: health 0 still takes the creature out of "alert".
    write(get<KorrinGames::Health>(m_node), "health", 0.0f);
    think(brain());
    EXPECT_EQ(current(brain()), "unconscious");
}

TEST_F(BrainTransitionsTest, TargetReachedLeadsToRestingOnlyWhenNothingFiresFirst)
{
    for (const bool suspicious : {true, false}) {
        creature(false, R"(<PilotBase enabled="false"/><Navigate/>)");
        auto* nav = get<Navigate>(m_node);
        nav->stop(); // a route to where it stands
        // Reaching the target may take more than one control update; the limit of five keeps a
        // route that never ends from hanging the test, and the assert below then tells.
        for (int i = 0; i < 5 && !nav->targetReached(); ++i)
            nav->update(UpdateStage::TickControl);
        ASSERT_TRUE(nav->targetReached());
        sense({suspicious, false, 3.0f, false});
        think(brain());
        // The target is reached in both rounds. With suspicion "alert" comes first, and only the
        // calm round gets to "resting".
        EXPECT_EQ(current(brain()), suspicious ? "alert" : "resting");
        NodeManager::destroy(m_node, false);
    }
}
