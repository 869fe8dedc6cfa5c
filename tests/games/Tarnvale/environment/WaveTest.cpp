// The wave surface's columns, splashes and steps, and the water influence
// marker, on nodes in a running scene (no window: a wave that needs no
// camera counts as seen, an invisible one as unseen).
#include "EnvironmentFixture.h"

#include "Tarnvale/environment/InfluencedByWater.h"
#include "Tarnvale/environment/Wave.h"

#include <tinyxml.h>

#include <cmath>

namespace KorrinGames::Test {

namespace {

// Checks a wave's column row, splashes and spring step, and the water marker's XML round trip. The
// fixtures load small nodes from XML, send onEnter and onExit by hand instead of waiting for real
// contacts, and advance time one draw stage at a time. Expected heights are offsets from the rest
// level, so an untouched row is all zeros. Table-driven tests build a fresh node for every case
// and mostly destroy it at the end of the loop, so one case's wave does not carry into the next.
class WaveTest : public EnvironmentTest {
protected:
    // A wave over a path from x 0 to `width`, its top at y 2, on a node at `position`.
    static KRN::Wave* wave(float width, const std::string& attributes = "", const char* position = "0 0")
    {
        // to_string writes six decimals, so a width of 10.5 becomes 10.500000 in the path.
        const std::string w = std::to_string(width);
        KRN::Node* node = load(std::string("<node name=\"pond\" position=\"") + position + "\"><Path points=\"0 -3, " +
                               w + " -3, " + w + " 2, 0 2\"/><Wave needsCamera=\"false\" " + attributes +
                               "/></node>");
        return node->getComponent<KRN::Wave>();
    }
    static std::vector<float> heights(const KRN::Wave* w)
    {
        std::vector<float> out;
        for (const KRN::Wave::WavePart& part : w->waveColumns())
            out.push_back(part.columnHeight);
        return out;
    }
    static void setHeights(KRN::Wave* w, const std::vector<float>& h)
    {
        // A fatal assertion only returns from this helper, so a caller with the wrong column count
        // would carry on with its heights unset.
        ASSERT_EQ(w->waveColumns().size(), h.size());
        for (size_t i = 0; i < h.size(); ++i)
            w->waveColumns()[i].columnHeight = h[i];
    }
    // A box of mass 2 (2 x 1, density 1) at x, moving at v.
    static KRN::Node* faller(float x, KRN::V2f v)
    {
        // Gravity scale 0 keeps the velocity given below as the only vertical motion, so the
        // momentum a splash sees is exactly mass times v.y.
        KRN::Node* node = load("<node name=\"stone\" position=\"" + std::to_string(x) + R"( 5"><Box2dBody gravityScale="0"/>
            <Path points="-1 -0.5, 1 -0.5, 1 0.5, -1 0.5"/><Box2dFixture density="1" collisionCategory="dynamic" collisionMask="dynamic"/></node>)");
        bodyOf(node)->setVelocity(v);
        return node;
    }
    // One frame's draw stage with a game time step.
    static void frame(double dt)
    {
        // The step must be set before the update, because the wave reads it during the draw stage.
        // A dt of 0 stands for a paused game.
        the<KRN::GameClock>()->setDt(dt);
        KRN::ComponentManager::updateComponents(KRN::UpdateStage::FrameDraw);
    }
};

} // namespace

TEST_F(WaveTest, ColumnsSpanThePathEvenly)
{
    struct Case {
        float width;
        float columnWidth;
        size_t columns;
        float spacing;
    };
    // The expected count is the whole number of column widths that fit, plus one, and the spacing
    // stretches to fill the path. Width 10.5 at 1 fits 10 gaps, so 11 columns stand 10.5 / 10 =
    // 1.05 apart; width 2.9 fits 2 gaps, so 3 columns stand 1.45 apart.
    for (const Case c : {Case{10.5f, 1.0f, 11, 1.05f}, Case{10.0f, 2.0f, 6, 2.0f}, Case{2.9f, 1.0f, 3, 1.45f}}) {
        SCOPED_TRACE(c.width);
        KRN::Wave* w = wave(c.width, "columnWidth=\"" + std::to_string(c.columnWidth) + "\"");
        ASSERT_EQ(w->waveColumns().size(), c.columns);
        EXPECT_NEAR(w->columnWidth(), c.spacing, 1e-5f);
        for (size_t i = 0; i < c.columns; ++i)
            EXPECT_NEAR(w->waveColumns()[i].columnX, float(i) * c.spacing, 1e-4f);
        // The rest level is the top edge of the path, y 2, not its middle or its bottom at -3.
        EXPECT_FLOAT_EQ(w->restLevel(), 2.0f);
        KRN::NodeManager::destroy(w->owner(), false);
    }
    EXPECT_TRUE(notifications().empty());
}

TEST_F(WaveTest, WithoutUsableColumnsItHasNoneNoticesOnceAndNeverFails)
{
    struct Case {
        const char* xml;
    };
    // The cases are a path narrower than one column, a path with no width, no path at all, a zero
    // and a negative column width, and a width asking for about 1e12 columns, which has to be
    // refused rather than allocated.
    const Case cases[] = {
        {R"(<node name="narrow"><Path points="0 0, 0.5 0, 0.5 1, 0 1"/><Wave needsCamera="false"/></node>)"},
        {R"(<node name="point"><Path points="3 3"/><Wave needsCamera="false"/></node>)"},
        {R"(<node name="pathless"><Wave needsCamera="false"/></node>)"},
        {R"(<node name="zero"><Path points="0 0, 5 0, 5 1, 0 1"/><Wave needsCamera="false" columnWidth="0"/></node>)"},
        {R"(<node name="negative"><Path points="0 0, 5 0, 5 1, 0 1"/><Wave needsCamera="false" columnWidth="-1"/></node>)"},
        {R"(<node name="tiny"><Path points="0 0, 1000000 0, 1000000 1, 0 1"/><Wave needsCamera="false" columnWidth="0.000001"/></node>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const size_t before = noticeMark();
        KRN::Node* node = load(c.xml);
        KRN::Wave* w = node->getComponent<KRN::Wave>();
        EXPECT_TRUE(w->waveColumns().empty());
        // Fatal on purpose: the next lines read the last notification, which must exist. The one
        // notice is already there after loading, before any frame runs.
        ASSERT_EQ(noticeMark(), before + 1);
        EXPECT_EQ(notifications().back().text.rfind("Wave: ", 0), 0u) << notifications().back().text;
        EXPECT_EQ(notifications().back().level, KRN::WarnLevel::Warning);
        // A falling body and two frames exercise the splash and step paths on an empty row;
        // neither may index a column or repeat the notice.
        KRN::Node* stone = faller(0.25f, KRN::V2f(0.0f, -10.0f));
        send(node, "onEnter", stone);
        frame(0.016);
        frame(0.016);
        EXPECT_TRUE(w->waveColumns().empty());
        EXPECT_EQ(noticeMark(), before + 1);
        KRN::NodeManager::destroy(stone, false);
        KRN::NodeManager::destroy(node, false);
    }
}

TEST_F(WaveTest, ASplashIsTheVerticalMomentumWithinTheLargestDisplacement)
{
    struct Case {
        float vy;
        float forceFactor;
        float expected;
    };
    // Mass 2: 50 down would be -100, and is -5.
    for (const Case c : {Case{-50.0f, 1.0f, -5.0f}, Case{50.0f, 1.0f, 5.0f}, Case{-1.0f, 1.0f, -2.0f},
                         Case{-1.0f, 0.5f, -1.0f}, Case{1.5f, 1.0f, 3.0f}}) {
        SCOPED_TRACE(c.vy);
        // The pond stands at x 100, so the stone at 104.5 is at 4.5 in the wave's own space.
        // Spacing is 1, so it belongs to column 4; using the world x directly would miss the row.
        KRN::Wave* w = wave(10.0f, "forceFactor=\"" + std::to_string(c.forceFactor) + "\"", "100 0");
        KRN::Node* stone = faller(104.5f, KRN::V2f(0.0f, c.vy));
        // The expected heights are mass x velocity x forceFactor, for example 2 x -1 x 0.5 = -1,
        // so a wrong mass would make them meaningless.
        ASSERT_NEAR(bodyOf(stone)->mass(), 2.0f, 1e-4f);
        send(w->owner(), "onEnter", stone);
        std::vector<float> expected(11, 0.0f);
        expected[4] = c.expected;
        // No frame has run: the splash is written straight to the column's height.
        EXPECT_EQ(heights(w), expected);
        // Leaving adds the same again.
        send(w->owner(), "onExit", stone);
        // The limit holds for one splash, not for the height it adds up to: two capped splashes of
        // -5 leave the column at -10.
        expected[4] += c.expected;
        EXPECT_EQ(heights(w), expected);
        KRN::NodeManager::destroy(stone, false);
        KRN::NodeManager::destroy(w->owner(), false);
    }
}

TEST_F(WaveTest, EndColumnsOutsidersAndBodilessIntrudersNeverMoveAColumn)
{
    KRN::Wave* w = wave(10.0f, "damping=\"1\" speed=\"20\"");
    const std::vector<float> still(11, 0.0f);
    // The first and last columns, left and right of the row, a node without a body.
    for (float x : {0.5f, 10.2f, -3.0f, 25.0f}) {
        KRN::Node* stone = faller(x, KRN::V2f(0.0f, -10.0f));
        send(w->owner(), "onEnter", stone);
        EXPECT_EQ(heights(w), still) << x;
        KRN::NodeManager::destroy(stone, false);
    }
    KRN::Node* ghost = load(R"(<node name="ghost" position="5 5"/>)");
    send(w->owner(), "onEnter", ghost);
    send(w->owner(), "onEnter", nullptr);
    EXPECT_EQ(heights(w), still);
    // A disturbance in the middle reaches the ends' neighbours, never the ends.
    w->waveColumns()[5].columnHeight = 3.0f;
    // Damping 1 takes nothing from the velocity, so the bump can travel from column 5 to column 1
    // within the 200 frames. The ends are compared exactly, after every frame.
    bool neighbourMoved = false;
    for (int i = 0; i < 200; ++i) {
        frame(0.016);
        ASSERT_EQ(w->waveColumns().front().columnHeight, 0.0f);
        ASSERT_EQ(w->waveColumns().back().columnHeight, 0.0f);
        neighbourMoved = neighbourMoved || w->waveColumns()[1].columnHeight != 0.0f;
    }
    EXPECT_TRUE(neighbourMoved);
}

TEST_F(WaveTest, OneStepPullsEachColumnTowardsItsNeighboursWithTheFrameStepCappedAt16ms)
{
    KRN::Wave* w = wave(4.0f, "speed=\"2\" damping=\"0.5\"");
    setHeights(w, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    frame(0.05); // counts as 0.016
    // Velocity gains dt x speed squared x (left + right - 2 x own height), then is multiplied by
    // damping; the height then moves by the new velocity x dt. Here v1 = 0.016 x 4 x 1 x 0.5 =
    // 0.032 and v2 = -0.064.
    const float dt = 0.016f, c2 = 4.0f;
    const float v1 = dt * c2 * 1.0f * 0.5f, v2 = dt * c2 * -2.0f * 0.5f;
    EXPECT_NEAR(w->waveColumns()[1].columnVelocity, v1, 1e-6f);
    EXPECT_NEAR(w->waveColumns()[2].columnVelocity, v2, 1e-6f);
    EXPECT_NEAR(w->waveColumns()[1].columnHeight, v1 * dt, 1e-7f);
    EXPECT_NEAR(w->waveColumns()[2].columnHeight, 1.0f + v2 * dt, 1e-6f);
    // Column 3 must match column 1 to within 1e-7. That holds only if velocities are worked out
    // from the old heights; reading column 2 after it had moved would be off by about 5e-7.
    EXPECT_NEAR(w->waveColumns()[3].columnHeight, v1 * dt, 1e-7f);
}

TEST_F(WaveTest, TheSlopeLimitReadsTheLimitedLeftAndTheUnlimitedRightNeighbour)
{
    struct Case {
        std::vector<float> before;
        std::vector<float> after;
    };
    // No time passes (paused), so only the limit acts: g = 0.1 x 1.
    const Case cases[] = {
        // Column 1 drops to 0.1; column 2 then sees 0.1, not 1, and stays.
        {{0.0f, 1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f, 0.0f, 0.0f}},
        // Column 2 rises towards the unlimited 1 to 0.4; column 3 sees 0.4.
        {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.4f, 0.3f, 0.0f}},
    };
    for (const Case& c : cases) {
        KRN::Wave* w = wave(4.0f, "maxSlope=\"0.1\"");
        setHeights(w, c.before);
        // Called directly, since a frame with dt 0 is expected to leave the shape alone and the
        // limit would not show.
        w->step(0.0f);
        const std::vector<float> got = heights(w);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.after[i], 1e-6f) << i;
        KRN::NodeManager::destroy(w->owner(), false);
    }
}

TEST_F(WaveTest, DampingZeroStopsEveryColumnInOneStep)
{
    KRN::Wave* w = wave(4.0f, "damping=\"0\" speed=\"30\"");
    setHeights(w, {0.0f, 0.5f, 2.0f, -1.0f, 0.0f});
    w->waveColumns()[2].columnVelocity = 7.0f;
    frame(0.016);
    // The shape is taken after the first frame, so the test does not claim that this frame kept
    // the heights, only that nothing moves once the velocities are zero.
    const std::vector<float> shape = heights(w);
    for (const KRN::Wave::WavePart& part : w->waveColumns())
        EXPECT_EQ(part.columnVelocity, 0.0f);
    frame(0.016);
    EXPECT_EQ(heights(w), shape);
}

TEST_F(WaveTest, FewerThanThreeColumnsNeverMove)
{
    // Width 1.5 fits one gap, which gives two columns, and both are fixed ends. The uneven heights
    // would pull on each other if they were stepped.
    KRN::Wave* w = wave(1.5f, "damping=\"1\"");
    ASSERT_EQ(w->waveColumns().size(), 2u);
    setHeights(w, {0.5f, -0.5f});
    frame(0.016);
    EXPECT_EQ(heights(w), (std::vector<float>{0.5f, -0.5f}));
}

TEST_F(WaveTest, SpeedIsCappedAtSixtyColumnWidths)
{
    struct Case {
        const char* attributes;
        float speed;
    };
    // The cap scales with the column width: 60 x 0.5 = 30. At width 1 the fastest wave covers 60 x
    // 0.016 = 0.96 of a column in the longest step, just under one.
    for (const Case c : {Case{R"(columnWidth="1" speed="100")", 60.0f}, Case{R"(columnWidth="0.5" speed="100")", 30.0f},
                         Case{R"(columnWidth="1" speed="10")", 10.0f}}) {
        SCOPED_TRACE(c.attributes);
        KRN::Wave* w = wave(10.0f, c.attributes);
        EXPECT_FLOAT_EQ(w->speed(), c.speed);
        float speed = 0.0f;
        // The property must report the capped speed too, not the number written in the XML.
        ASSERT_TRUE(w->owner()->getPropertyValue("Wave", "speed", &speed));
        EXPECT_FLOAT_EQ(speed, c.speed);
        KRN::NodeManager::destroy(w->owner(), false);
    }
    KRN::Wave::Def def;
    EXPECT_EQ(def.columnWidth, 1.0f);
    EXPECT_EQ(def.damping, 0.7f);
    EXPECT_EQ(def.maxDisplacement, 5.0f);
    // The comparison includes order, so adding, renaming or moving a property means updating this
    // list.
    const std::vector<std::string> names{"columnWidth", "speed",      "noise",      "maxSlope",
                                         "damping",     "forceFactor", "lineHeight", "maxDisplacement"};
    EXPECT_EQ(classPropertyNames("Wave"), names);
    EXPECT_EQ(classPropertyNames("Wave::Def"), names);
}

TEST_F(WaveTest, PausedOrUnseenKeepsItsShapeButStillTakesSplashes)
{
    for (const bool unseen : {false, true}) {
        SCOPED_TRACE(unseen);
        KRN::Wave* w = wave(10.0f, unseen ? "visible=\"false\"" : "");
        w->waveColumns()[5].columnHeight = 2.0f;
        const std::vector<float> shape = heights(w);
        for (int i = 0; i < 10; ++i)
            frame(unseen ? 0.016 : 0.0);
        EXPECT_EQ(heights(w), shape);
        // Mass 2 at -1 gives -2, and x 3.5 falls in column 3, away from the raised column 5.
        KRN::Node* stone = faller(3.5f, KRN::V2f(0.0f, -1.0f));
        send(w->owner(), "onEnter", stone);
        EXPECT_FLOAT_EQ(w->waveColumns()[3].columnHeight, -2.0f);
        KRN::NodeManager::destroy(stone, false);
        KRN::NodeManager::destroy(w->owner(), false);
    }
}

TEST_F(WaveTest, InfluenceRoundTripsThroughXmlAndLeavesDefaultsOut)
{
    struct Case {
        const char* attributes;
        float influence;
        KRN::V2f offset;
        bool influenceWritten;
        bool offsetWritten;
    };
    // The last case sets only the offset, which shows that the two attributes are left out
    // independently of each other.
    for (const Case c : {Case{R"(influence="0.25" localOffset="1.5 -2")", 0.25f, KRN::V2f(1.5f, -2.0f), true, true},
                         Case{"", 1.0f, KRN::V2f(0.0f), false, false},
                         Case{R"(localOffset="0 3")", 1.0f, KRN::V2f(0.0f, 3.0f), false, true}}) {
        SCOPED_TRACE(c.attributes);
        KRN::Node* node = load(std::string(R"(<node name="log"><InfluencedByWater )") + c.attributes + "/></node>");
        auto* marker = node->getComponent<InfluencedByWater>();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->influence, c.influence);
        EXPECT_EQ(marker->localOffset, c.offset);
        TiXmlElement parent("node");
        ASSERT_TRUE(marker->saveToXml(&parent, true));
        const TiXmlElement* saved = parent.FirstChildElement("InfluencedByWater");
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->Attribute("influence") != nullptr, c.influenceWritten);
        EXPECT_EQ(saved->Attribute("localOffset") != nullptr, c.offsetWritten);
        // Loaded back, the same values.
        KRN::Node* again = load(std::string("<node name=\"again\">") + [&] {
            TiXmlPrinter printer;
            saved->Accept(&printer);
            return std::string(printer.CStr());
        }() + "</node>");
        auto* copy = again->getComponent<InfluencedByWater>();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->influence, c.influence);
        EXPECT_EQ(copy->localOffset, c.offset);
        KRN::NodeManager::destroy(node, false);
        KRN::NodeManager::destroy(again, false);
    }
    const std::vector<std::string> names = classPropertyNames("InfluencedByWater::Def");
    ASSERT_GE(names.size(), 2u);
    // Only the last two names are compared, so properties listed ahead of them may change without
    // failing this test.
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"influence", "localOffset"}));
}

} // namespace KorrinGames::Test
