// The achievement label: the lasting achievements, one line each, as their
// values change.
#include "components/rendering/RenderingTest.h"

#include "components/flow/AchievementLabel.h"
#include "stats/StatisticsManager.h"

#include <string>

using namespace KRN;

namespace {

// Builds achievement labels from XML and checks the text that each one makes out of the
// achievements registered with the StatisticsManager singleton. The first test registers more
// achievements and changes values after the label is loaded, then reads text() from the same label
// again, so the label has to follow the manager by itself. The manager is shared by the whole
// process, so TearDown destroys it and neither test sees the other's achievements.
class AchievementLabelTest : public KRN::Test::FontRenderingTest {
protected:
    void TearDown() override
    {
        Singleton<StatisticsManager>::destroyInstance();
        RenderingTest::TearDown();
    }

    AchievementLabel* label(const std::string& attributes)
    {
        const std::string xml = "<node name=\"label" + std::to_string(++made) +
                                "\"><AchievementLabel font=\"layout\" " + attributes + "/></node>";
        return loadRenderer<AchievementLabel>(xml.c_str());
    }

    int made = 0;
};

TEST_F(AchievementLabelTest, AchievementLabelsFollowTheChangesOfScopeTwoAndUp)
{
    StatisticsManager* stats = Singleton<StatisticsManager>::instance();
    // Interned before the name declared first: no order of addresses helps.
    FixedSymbolize("flights");
    stats->registerAchievement(FixedSymbolize("feathers"), FixedSymbolize("Feathers"), 5, 2);
    stats->registerAchievement(FixedSymbolize("session"), FixedSymbolize("Session"), 5, 0);

    AchievementLabel* none = label("text=\"x\"");
    ASSERT_NE(none, nullptr);
    // The attribute text "x" is replaced, and the achievement of scope 0 gets no line.
    EXPECT_EQ(none->text(), "Feathers 0/5\n");

    stats->setAchievementValue(FixedSymbolize("feathers"), 3);
    EXPECT_EQ(none->text(), "Feathers 3/5\n");
    // With 0 in place of the 5, the line shows the value alone, without a slash.
    stats->registerAchievement(FixedSymbolize("flights"), FixedSymbolize("Flights"), 0, 3);
    stats->setAchievementValue(FixedSymbolize("flights"), 4);
    // Lines come in the order the achievements were declared.
    EXPECT_EQ(none->text(), "Feathers 3/5\nFlights 4\n");
}

TEST_F(AchievementLabelTest, AnAchievementLabelWithoutLastingAchievementsIsEmpty)
{
    // Scope 1 is the highest that still gets no line; the other test covers 0, 2 and 3.
    Singleton<StatisticsManager>::instance()->registerAchievement(FixedSymbolize("session"), FixedSymbolize("S"), 5, 1);
    AchievementLabel* empty = label("text=\"placeholder\"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "");
}

} // namespace
