// Random values in a range and the Markov chain component, read and driven
// through their properties as level logic does.
#include "components/logic/LogicFixture.h"

#include "components/logic/MarkovChainComponent.h"
#include "components/logic/Random.h"
#include "componentsystem/ComponentManager.h"
#include "core/Property.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

class RandomMarkovTest : public LogicTest {
protected:
    void SetUp() override
    {
        LogicTest::SetUp();
        // A fixed seed makes everything drawn with rand repeat from run to run, which the tests
        // with a tolerance need. It is set after the fixture's own set-up, so nothing done there
        // can move the sequence.
        std::srand(20261213);
    }
    static float readFloat(Component* c, const char* name)
    {
        // The start value lies outside every range these tests use, so a getValue that wrote
        // nothing would fail the checks instead of passing by chance.
        float value = -99.0f;
        c->getProperty(name)->getValue(c, &value);
        return value;
    }
    static int32_t readInt(Component* c, const char* name)
    {
        int32_t value = -99;
        c->getProperty(name)->getValue(c, &value);
        return value;
    }
    static u32 currentIndex(MarkovChainComponent* c)
    {
        // No chain here has anywhere near 99 states, so an index that was never written is
        // noticed. The variable is unsigned to match the property's registered U32 type.
        u32 value = 99;
        c->getProperty("currentIndex")->getValue(c, &value);
        return value;
    }
    static void call(Component* c, const char* name) { c->getProperty(name)->call(c); }
};

TEST_F(RandomMarkovTest, BothClassesRegisterTheirProperties)
{
    // The read-only rows are results: logic can read them but changes them only through the
    // callbacks randomize and nextIndex.
    struct Row {
        const char* className;
        const char* property;
        int32_t type;
        bool readOnly;
    } rows[] = {
        {"Random", "range", PropertyType::V2f, false},
        {"Random", "randomFloat", PropertyType::F32, true},
        {"Random", "randomInt", PropertyType::I32, true},
        {"Random", "randomize", PropertyType::Callback, false},
        {"MarkovChainComponent", "weights", PropertyType::F32Array, false},
        {"MarkovChainComponent", "currentIndex", PropertyType::U32, true},
        {"MarkovChainComponent", "nextIndex", PropertyType::Callback, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.property);
        const PropertyBase* p = ComponentManager::getComponentProperty(FixedSymbolize(r.className), r.property);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->typeId(), r.type);
        EXPECT_EQ(p->readOnly(), r.readOnly);
    }
    EXPECT_EQ(propertyNames("Random"), (std::vector<std::string>{"range", "randomFloat", "randomInt", "randomize"}));
    for (const char* name : {"Random", "MarkovChainComponent"}) {
        const u32 type = ComponentManager::typeSafe(name);
        EXPECT_EQ(ComponentManager::getInfoSafe(type)->parentName, FixedSymbol()) << name;
        EXPECT_FALSE(ComponentManager::isAbstract(type)) << name;
    }
}

TEST_F(RandomMarkovTest, DrawsLieBetweenTheBoundsWhicheverIsLarger)
{
    // The bounds may come in either order, so "5 1" must behave like 1 to 5. With equal bounds
    // only that one value is possible.
    struct Case {
        const char* range;
        float low, high;
    } cases[] = {{"0 1", 0, 1}, {"2 2", 2, 2}, {"5 1", 1, 5}, {"-1.5 0", -1.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const std::string xml = std::string(R"(<node><Random range=")") + c.range + R"("/></node>)";
        Node* n = load(xml.c_str());
        // The first value is drawn when the scene has loaded. Without this the first read would
        // give 0, which lies outside "2 2" and "5 1".
        start();
        Random* random = get<Random>(n);
        for (int i = 0; i < 200; ++i) {
            const float value = readFloat(random, "randomFloat");
            EXPECT_GE(value, c.low);
            EXPECT_LE(value, c.high);
            // The integer is the floor of the float and not a draw of its own, so the two must
            // agree on every round. For "-1.5 0" a float of -0.5 gives -1, where a plain cast
            // would give 0.
            EXPECT_EQ(readInt(random, "randomInt"), int32_t(std::floor(value)));
            EXPECT_EQ(readFloat(random, "randomFloat"), value) << "reads never draw";
            call(random, "randomize");
        }
        NodeManager::destroy(n, false);
    }
}

TEST_F(RandomMarkovTest, TheIntegerIsRoundedDownAndSaturates)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int32_t expected;
    } cases[] = {
        {-1.2f, -2}, {-0.5f, -1}, {0.0f, 0}, {2.0f, 2}, {0.999f, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {inf, 0},
    };
    Node* n = load(R"(<node><Random/></node>)");
    Random* random = get<Random>(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Equal bounds draw exactly that value; infinite ones give no number.
        random->range = V2f(c.value, c.value);
        // The scene was never started here, so an explicit draw does not depend on the scene
        // having loaded.
        random->randomize();
        EXPECT_EQ(random->randomInt(), c.expected);
    }
}

TEST_F(RandomMarkovTest, NothingIsDrawnBeforeTheSceneHasLoadedNorWhenTheRangeChanges)
{
    Node* n = load(R"(<node><Random range="2 5"/></node>)");
    Random* random = get<Random>(n);
    // Zero lies outside 2 to 5, so it can only be the value from before any draw.
    EXPECT_EQ(readFloat(random, "randomFloat"), 0.0f);
    EXPECT_EQ(readInt(random, "randomInt"), 0);
    start();
    const float first = random->randomFloat();
    EXPECT_GE(first, 2.0f);
    EXPECT_LE(first, 5.0f);
    // The new range shares no value with the old one. A draw made by this change, or by applying
    // the Def below, would be certain to alter the value.
    random->getProperty("range")->setString(random, "10 20");
    EXPECT_EQ(random->randomFloat(), first);
    Random::Def def;
    random->toDef(&def);
    EXPECT_EQ(def.range, V2f(10.0f, 20.0f));
    random->fromDef(&def, true);
    EXPECT_EQ(random->randomFloat(), first) << "a re-applied Def draws nothing";
    call(random, "randomize");
    EXPECT_GE(random->randomFloat(), 10.0f);
}

TEST_F(RandomMarkovTest, TheDefaultChainStaysAtZeroAndAnEmptyOneToo)
{
    Node* n = load(R"(<node><MarkovChainComponent name="plain"/><MarkovChainComponent name="empty"/></node>)");
    MarkovChainComponent* plain = get<MarkovChainComponent>(n, "plain");
    MarkovChainComponent* empty = get<MarkovChainComponent>(n, "empty");
    EXPECT_EQ(plain->weights(), std::vector<float>{1.0f});
    // Both components begin with the default single weight, so this one has to be emptied by hand.
    // The assertion after it makes sure that the loop really steps a chain without weights.
    empty->getProperty("weights")->setString(empty, "");
    ASSERT_TRUE(empty->weights().empty());
    for (int i = 0; i < 20; ++i) {
        call(plain, "nextIndex");
        call(empty, "nextIndex");
        EXPECT_EQ(currentIndex(plain), 0u);
        EXPECT_EQ(currentIndex(empty), 0u);
    }
}

TEST_F(RandomMarkovTest, TransitionsFollowTheRowsOfTheWeights)
{
    // Four weights make two states, with one row for each state left. Row 0 is 1, 2, so state 0
    // moves to 1 in 2 of 3 steps; row 1 is 3, 4, so state 1 stays in 4 of 7.
    Node* n = load(R"(<node><MarkovChainComponent weights="1, 2, 3, 4"/></node>)");
    MarkovChainComponent* chain = get<MarkovChainComponent>(n);
    EXPECT_EQ(chain->weights(), (std::vector<float>{1, 2, 3, 4}));
    int from[2] = {0, 0};
    int moved[2][2] = {{0, 0}, {0, 0}};
    for (int i = 0; i < 30000; ++i) {
        const u32 before = currentIndex(chain);
        call(chain, "nextIndex");
        // This must end the test on failure, as the index is used in the two-column table just
        // below.
        ASSERT_LT(currentIndex(chain), 2u);
        ++from[before];
        ++moved[before][currentIndex(chain)];
    }
    // Each share is divided by the visits to its state, and too few of them would make the
    // tolerance of 0.02 meaningless. About 9 in 23 steps start from state 0, some 11,700 of the
    // 30,000.
    ASSERT_GT(from[0], 1000);
    ASSERT_GT(from[1], 1000);
    EXPECT_NEAR(double(moved[0][1]) / from[0], 2.0 / 3.0, 0.02);
    EXPECT_NEAR(double(moved[1][1]) / from[1], 4.0 / 7.0, 0.02);
}

TEST_F(RandomMarkovTest, PaddedRowsOfZerosKeepTheLastState)
{
    // Missing weights are filled with zeros up to the next square. Five become nine, with the rows
    // 0 0 1, 1 1 0 and 0 0 0: state 0 must go to 2, whose row has no weight left, so the chain
    // stays there. "0, 1" becomes 0 1 and 0 0 and stays in state 1.
    struct Case {
        const char* weights;
        u32 sticks;
    } cases[] = {{"0, 0, 1, 1, 1", 2}, {"0, 1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weights);
        const std::string xml = std::string(R"(<node><MarkovChainComponent weights=")") + c.weights + R"("/></node>)";
        Node* n = load(xml.c_str());
        MarkovChainComponent* chain = get<MarkovChainComponent>(n);
        for (int i = 0; i < 20; ++i)
            chain->nextIndex();
        EXPECT_EQ(chain->currentIndex(), c.sticks);
        NodeManager::destroy(n, false);
    }
}

TEST_F(RandomMarkovTest, TheSavedWeightsAreThePaddedSquare)
{
    Node* n = load(R"(<node><MarkovChainComponent weights="1, 1, 1"/></node>)");
    MarkovChainComponent* chain = get<MarkovChainComponent>(n);
    std::unique_ptr<Component::Def> def(chain->createDef());
    // The Def holds the padded list, so three weights come back as four.
    EXPECT_EQ(static_cast<MarkovChainComponent::Def*>(def.get())->weights, (std::vector<float>{1, 1, 1, 0}));
}

TEST_F(RandomMarkovTest, NewWeightsKeepTheStateWhileItStillExists)
{
    // 0 -> 2, 2 -> 2.
    Node* n = load(R"(<node><MarkovChainComponent weights="0, 0, 1, 0, 0, 0, 0, 0, 1"/></node>)");
    MarkovChainComponent* chain = get<MarkovChainComponent>(n);
    chain->nextIndex();
    ASSERT_EQ(chain->currentIndex(), 2u);
    // Ten weights are padded to sixteen, which makes four states. State 2 still exists, so
    // changing the weights does not send the chain back to 0.
    chain->setWeights({0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(chain->currentIndex(), 2u) << "four states: state 2 stays";
    chain->getProperty("weights")->setString(chain, "1, 1, 1, 1");
    EXPECT_EQ(currentIndex(chain), 0u) << "two states: state 2 is gone";
}

} // namespace
