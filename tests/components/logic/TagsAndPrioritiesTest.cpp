// Tags given from data and changed one at a time, and candidates ranked by
// component classes or tag combinations.
#include "components/logic/LogicFixture.h"

#include "components/logic/EventDelegate.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Tagger.h"
#include "core/Enum.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

// Drives Tagger and Prioritizer through the properties that level data uses, and checks node tag
// bits, chosen candidates and change events. Each test loads small node trees from XML, changes a
// component by setText or a property callback, and reads the result back from the node or
// component. SetUp registers the four names with these one-bit values, so a name in XML and a
// constant in an expectation mean the same bit. Listeners must be attached before the change they
// are to count.
constexpr u64 TagPlayer = 1, TagEnemy = 2, TagBird = 4, TagSmall = 8;

// How often an event came, and its last payload.
struct TagCount {
    int calls = 0;
    void* last = nullptr;
    // The payload is kept as a bare address, to be compared with the expected sender; it is not
    // read through.
    void on(void* payload)
    {
        ++calls;
        last = payload;
    }
};

class TagsTest : public LogicTest {
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        // Comes before any load, since the tests' tag names become bits through this enum.
        // "nosuch" is not added and serves as the unknown name in the cases below.
        Enum::getOrCreate("Tags", 77)->add("player", TagPlayer).add("enemy", TagEnemy).add("bird", TagBird).add("small", TagSmall);
    }

    // The event connection keeps a pointer to the counter, so the counter must stay at its address
    // as long as the event can fire.
    TagCount& count(Node* node, const char* name)
    {
        TagCount& c = m_counts.emplace_back();
        event(node, name)->connectMethod<TagCount, &TagCount::on>(&c);
        return c;
    }

private:
    // A deque, because emplace_back leaves references to its elements valid. A vector could move
    // them when it grows and break both the returned references and the pointers in the
    // connections.
    std::deque<TagCount> m_counts;
};

TEST_F(TagsTest, ATaggerTagsItsNodeOrWholeSubtreeWhenItsDefIsApplied)
{
    EXPECT_EQ(propertyNames("Tagger"), (std::vector<std::string>{"recursive", "tags", "addTag", "removeTag"}));
    EXPECT_EQ(propertyNames("Tagger::Def"), (std::vector<std::string>{"recursive", "tags"}));
    // With recursive true, pack, cub and pup all get the enemy bit; with false only pack does and
    // the other two stay at 0.
    for (bool recursive : {true, false}) {
        SCOPED_TRACE(recursive);
        Node* pack = load((std::string(R"(<node name="pack"><Tagger tags="enemy, nosuch" recursive=")") +
                           (recursive ? "true" : "false") + R"("/><node name="cub"><node name="pup"/></node></node>)")
                              .c_str());
        Node* cub = pack->getChildByPath("cub");
        Node* pup = pack->getChildByPath("cub.pup");
        EXPECT_EQ(pack->tags(), TagEnemy);
        EXPECT_EQ(cub->tags(), recursive ? TagEnemy : 0);
        EXPECT_EQ(pup->tags(), recursive ? TagEnemy : 0);

        // Applying the Def again: each node of the subtree announces it; a
        // new list adds to what the nodes have.
        auto* tagger = get<Tagger>(pack);
        // The unknown name stays in the list although it gives no bit: two names here, one bit on
        // the node.
        EXPECT_EQ(tagger->tags().size(), 2u);
        TagCount& packHeard = count(pack, "tagsChanged");
        TagCount& pupHeard = count(pup, "tagsChanged");
        // Writing the property applies the new list at once. The old bits stay, so pack goes from
        // 2 to 2 | 4 = 6.
        setText(tagger, "tags", "bird");
        EXPECT_EQ(pack->tags(), TagEnemy | TagBird);
        // One call, although up to three nodes change: a listener on pack hears pack's own event
        // only. The load is not counted, as the counters were attached after it.
        EXPECT_EQ(packHeard.calls, 1);
        EXPECT_EQ(packHeard.last, pack);
        EXPECT_EQ(pupHeard.calls, recursive ? 1 : 0);
        EXPECT_EQ(pup->tags(), recursive ? TagEnemy | TagBird : 0);
        NodeManager::destroy(pack, false);
    }
}

TEST_F(TagsTest, AddTagListsATagOnceAndRemoveTagClearsItWhoeverSetIt)
{
    Node* wolf = load(R"(<node name="wolf"><Tagger/><node name="cub"/></node>)");
    auto* tagger = get<Tagger>(wolf);
    TagCount& heard = count(wolf, "tagsChanged");
    // One call on the tagger, with the whole list and the node's bits expected after it.
    struct Step {
        const char* property;
        const char* tag;
        std::vector<const char*> listed;
        u64 bits;
    };
    // The steps build on each other, so their order matters. Adding a listed name again leaves
    // list and bits alone, and an unknown name enters the list without changing the bits.
    const Step steps[] = {
        {"addTag", "enemy", {"enemy"}, TagEnemy},
        {"addTag", "enemy", {"enemy"}, TagEnemy},
        {"addTag", "nosuch", {"enemy", "nosuch"}, TagEnemy},
        {"addTag", "nosuch", {"enemy", "nosuch"}, TagEnemy},
        {"removeTag", "player", {"enemy", "nosuch"}, TagEnemy}, // see below: set by another
        {"removeTag", "enemy", {"nosuch"}, 0},
        {"removeTag", "nosuch", {}, 0},
    };
    int calls = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.property) + " " + s.tag);
        // This step first puts the bit on the node directly, so the tagger's list does not hold
        // it; removeTag must clear it all the same, taking the bits from 3 back to 2. addTags
        // announces too, so the running total goes from 4 to 6 here.
        if (std::string(s.tag) == "player") {
            wolf->addTags(TagPlayer, false);
            ++calls;
        }
        setText(tagger, s.property, s.tag);
        ++calls;
        // The lists are compared as vectors, so the order in which names were added counts as
        // well.
        std::vector<FixedSymbol> listed;
        for (const char* name : s.listed)
            listed.push_back(FixedSymbolize(name));
        EXPECT_EQ(tagger->tags(), listed);
        EXPECT_EQ(wolf->tags(), s.bits);
        EXPECT_EQ(heard.calls, calls) << "every call announces";
    }
    EXPECT_EQ(wolf->getChildByPath("cub")->tags(), 0u) << "single tags stay on the own node";
}

// Derives from TagsTest for the registered tag names and the event counters.
class PrioritiesTest : public TagsTest {
protected:
    // The names of the chosen nodes.
    static std::vector<std::string> chosen(const Prioritizer* p, const std::vector<Node*>& candidates)
    {
        // The names keep the order in which prioritize wrote the nodes, and the expectations
        // compare that order too.
        std::vector<Node*> out;
        p->prioritize(candidates, &out);
        std::vector<std::string> names;
        for (const Node* n : out)
            names.emplace_back(n->name().c_str());
        return names;
    }
};

TEST_F(PrioritiesTest, TheBestLevelFoundAmongTheCandidatesWinsElseAllOfThem)
{
    Node* player = load(R"(<node name="player"/>)");
    Node* robin = load(R"(<node name="robin"/>)");
    Node* wren = load(R"(<node name="wren"/>)");
    Node* crow = load(R"(<node name="crow"><EventDelegate/></node>)");
    Node* stone = load(R"(<node name="stone"><Sink/></node>)");
    player->addTags(TagPlayer, false);
    // Robin and wren carry 4 | 8 = 12, crow only 4 and stone nothing, so "bird+small" fits the
    // first two but not crow.
    robin->addTags(TagBird | TagSmall, false);
    wren->addTags(TagBird | TagSmall, false);
    crow->addTags(TagBird, false);
    using Names = std::vector<std::string>;
    struct Case {
        const char* attributes;
        std::vector<Node*> candidates;
        Names result;
    };
    // Entries are tried in list order. The first one that any candidate meets selects all
    // candidates meeting it, in candidate order; if none is met, all candidates come back. For
    // robin, crow, wren no one is a player, so "bird+small" decides and crow drops out.
    const Case cases[] = {
        {R"(priorityTags="player, bird+small")", {robin, player, wren}, {"player"}},
        {R"(priorityTags="player, bird+small")", {robin, crow, wren}, {"robin", "wren"}},
        {R"(priorityTags="player, bird + small")", {crow, wren}, {"wren"}},
        {R"(priorityTags="player, bird+small")", {crow, stone}, {"crow", "stone"}},
        {R"(priorityTags="nosuch, enemy")", {crow, stone}, {"crow", "stone"}},
        {"", {stone, crow}, {"stone", "crow"}},
        {R"(priorityTags="player")", {}, {}},
        // Classes: a derived class counts; the list alone decides.
        {R"(priorityList="OnEvent")", {stone, crow, wren}, {"crow"}},
        {R"(priorityList="Sink, OnEvent" priorityTags="player")", {player, crow, stone}, {"stone"}},
        {R"(priorityList="Sink")", {player, crow}, {"player", "crow"}},
        {R"(priorityList="NoSuchClass, EventDelegate")", {stone, crow}, {"crow"}},
        {R"(priorityList="NoSuchClass")", {stone, crow}, {"stone", "crow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Each case gets its own holder, so no priorities carry over from the case before.
        Node* holder = load((std::string(R"(<node name="holder"><Prioritizer )") + c.attributes + "/></node>").c_str());
        EXPECT_EQ(chosen(get<Prioritizer>(holder), c.candidates), c.result);
        NodeManager::destroy(holder, false);
    }
}

TEST_F(PrioritiesTest, AnOverrideHoldsUntilTheResetAndEachChangeIsAnnounced)
{
    EXPECT_EQ(propertyNames("Prioritizer"), (std::vector<std::string>{"priorityList", "priorityTags",
                                                                     "overridePriorityTags", "resetPriorityTags"}));
    EXPECT_EQ(propertyNames("Prioritizer::Def"), (std::vector<std::string>{"priorityList", "priorityTags"}));
    Node* player = load(R"(<node name="player"/>)");
    Node* crow = load(R"(<node name="crow"/>)");
    player->addTags(TagPlayer, false);
    crow->addTags(TagBird, false);
    Node* holder = load(R"(<node name="holder"><Prioritizer priorityTags="player"/></node>)");
    auto* prioritizer = get<Prioritizer>(holder);
    // Attached after the load, so only the override and the reset are counted.
    TagCount& heard = count(holder, "prioritiesChanged");

    // The override replaces the tags in force, but the loaded "player" is kept aside for the reset
    // below.
    setText(prioritizer, "overridePriorityTags", "bird");
    EXPECT_EQ(prioritizer->priorityTags(), std::vector<Symbol>{Symbolize("bird")});
    EXPECT_EQ(chosen(prioritizer, {player, crow}), std::vector<std::string>{"crow"});
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.last, prioritizer);
    // What is in force is what gets saved.
    std::unique_ptr<Component::Def> def(prioritizer->createDef());
    // A def made during an override carries "bird", not the "player" the component was loaded
    // with.
    EXPECT_EQ(static_cast<Prioritizer::Def*>(def.get())->priorityTags, std::vector<Symbol>{Symbolize("bird")});

    // The reset takes no value, so it is triggered as a callback instead of being written as text.
    holder->triggerPropertyCallback("Prioritizer", "resetPriorityTags");
    EXPECT_EQ(prioritizer->priorityTags(), std::vector<Symbol>{Symbolize("player")});
    EXPECT_EQ(chosen(prioritizer, {player, crow}), std::vector<std::string>{"player"});
    EXPECT_EQ(heard.calls, 2);
}

} // namespace
