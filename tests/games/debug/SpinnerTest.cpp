// The demo level's spinning component.
#include "Tarnvale/debug/Spinner.h"

#include "componentsystem/ComponentManager.h"
#include "core/Initializer.h"
#include "core/Node.h"
#include "core/NodeManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using KorrinGames::Spinner;
using namespace KRN;

namespace {

// Builds a fresh scene for each case and drives time by hand: nothing turns until ticks() is
// called.
class SpinnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Initializer::Initialize();
        ComponentManager::init();
        ComponentManager::recreatePools();
        NodeManager::initScene(16);
    }
    void TearDown() override { NodeManager::deleteAll(); }

    static Node* load(const char* xml)
    {
        TiXmlDocument document;
        document.Parse(xml);
        return NodeManager::createFromXml(document.FirstChildElement(), FixedSymbolize("level"));
    }

    // Runs the tick logic stage alone, without a frame loop. A tick is 1/180 s of game time, so n
    // ticks make n/180 s.
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            ComponentManager::updateComponents(UpdateStage::TickLogic);
    }
};

TEST_F(SpinnerTest, TurnsItsNodeBySpeedTimesGameTimeEachTick)
{
    Node* wheel = load(R"(<node name="wheel" rotation="0.5"><Spinner speed="2"/></node>)");
    ASSERT_NE(wheel->getComponent<Spinner>(), nullptr);
    EXPECT_FLOAT_EQ(wheel->getComponent<Spinner>()->speed, 2.0f);

    ticks(180); // one second of game time
    // 0.5 at the start plus 2 x 1 s. The tolerance leaves room for the rounding of 180 small
    // steps.
    EXPECT_NEAR(wheel->rotation(), 2.5f, 1e-4f);
    // The level's saved rotation is not the live one.
    EXPECT_FLOAT_EQ(wheel->savedDef()->rotation, 0.5f);
}

TEST_F(SpinnerTest, AnInactiveSpinnerAndANegativeSpeed)
{
    Node* left = load(R"(<node name="left"><Spinner speed="-1"/></node>)");
    Node* idle = load(R"(<node name="idle"><Spinner speed="5" active="false"/></node>)");
    // Half a second: the left one reaches -1 x 0.5 = -0.5, while the idle one would reach 2.5 if
    // it were active.
    ticks(90);
    EXPECT_NEAR(left->rotation(), -0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(idle->rotation(), 0.0f);
}

TEST_F(SpinnerTest, SavesItsSpeedOnlyWhenItIsNotTheDefault)
{
    // Two spinners on one node, to show that each is saved with its own speed.
    Node* node = load(R"(<node name="n"><Spinner speed="3"/><Spinner/></node>)");
    TiXmlElement root("root");
    node->saveToXml(&root, false, false);
    TiXmlPrinter printer;
    // No indent and no line breaks, so the output is one line that can be compared whole.
    printer.SetIndent("");
    printer.SetLineBreak("");
    root.Accept(&printer);
    // The comparison is exact, so it also fixes the order of the components and the number's form,
    // 3.0.
    EXPECT_STREQ(printer.CStr(), R"(<root><node name="n"><Spinner speed="3.0" /><Spinner /></node></root>)");
}

} // namespace
