// The text labels on the bitmap-font label: what text each one hands to the
// base label, and what a saved localised label keeps.
#include "components/rendering/RenderingTest.h"

#include "components/ui/IntLabel.h"
#include "components/ui/LocalizedLabel.h"
#include "components/ui/TimeLabel.h"
#include "core/EventManager.h"
#include "resources/Language.h"
#include "resources/LanguageManager.h"

#include <memory>
#include <string>

using namespace KRN;

namespace {

class TextLabelsTest : public KRN::Test::FontRenderingTest {
protected:
    void TearDown() override
    {
        // Translations added by one test must not reach the next, so the manager is dropped with
        // them.
        Singleton<LanguageManager>::destroyInstance();
        RenderingTest::TearDown();
    }

    // className is the element in the XML and T the type looked up on the loaded node, so both
    // must name the same class.
    template <class T>
    T* label(const char* className, const std::string& attributes)
    {
        const std::string xml = "<node name=\"label" + std::to_string(++made) + "\"><" + className +
                                " font=\"layout\" " + attributes + "/></node>";
        return loadRenderer<T>(xml.c_str());
    }

    // Loads the language before activating it and returns it for adding translations. Labels that
    // should show a translation are created after it has been added.
    static Language& english()
    {
        LanguageManager* languages = Singleton<LanguageManager>::instance();
        Language* language = languages->load(FixedSymbolize("English"), nullptr);
        languages->activate(FixedSymbolize("English"));
        return *language;
    }

    int made = 0;
};

TEST_F(TextLabelsTest, TimesShowAsMinutesAndSeconds)
{
    struct Case {
        float seconds;
        bool hundredths;
        const char* text;
    };
    // Parts of a second are cut off, not rounded: 59.99 stays 00:59. Minutes run on past an hour:
    // 3725 = 62 * 60 + 5 gives 62:05. With hundredths a third field follows, so 1.5 becomes
    // 00:01:50.
    const Case cases[] = {
        {0.0f, false, "00:00"},   {59.99f, false, "00:59"}, {60.0f, false, "01:00"},
        {3725.0f, false, "62:05"}, {1.5f, true, "00:01:50"}, {0.0f, true, "00:00:00"},
    };
    for (const Case& c : cases) {
        TimeLabel* time = label<TimeLabel>("TimeLabel", c.hundredths ? "showHundredths=\"true\"" : "");
        ASSERT_NE(time, nullptr);
        time->setTime(c.seconds);
        EXPECT_EQ(time->text(), c.text) << c.seconds;
    }
}

TEST_F(TextLabelsTest, WithoutATimerTheTimeLabelKeepsItsText)
{
    TimeLabel* time = label<TimeLabel>("TimeLabel", "text=\"--:--\"");
    ASSERT_NE(time, nullptr);
    // The label is set to follow a timer but finds none. The update must then leave the text alone
    // and not write 00:00 over it.
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    EXPECT_EQ(time->text(), "--:--");
    EXPECT_TRUE(time->getFromTimer);
}

TEST_F(TextLabelsTest, IntLabelsShowTheirValueWhateverTheText)
{
    IntLabel* plain = label<IntLabel>("IntLabel", "text=\"words\"");
    ASSERT_NE(plain, nullptr);
    // The text attribute is overridden by the value, which is 0 when not given.
    EXPECT_EQ(plain->text(), "0");
    IntLabel* negative = label<IntLabel>("IntLabel", "value=\"-5\"");
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->text(), "-5");
    // The property is set through an untyped pointer, so the variable must have exactly the
    // property's type.
    const int32_t seven = 7;
    ASSERT_TRUE(negative->owner()->setPropertyValue("IntLabel", "value", &seven));
    EXPECT_EQ(negative->text(), "7");
    EXPECT_EQ(negative->value(), 7);
}

TEST_F(TextLabelsTest, LocalizedLabelsShowTheTranslationAndSaveTheKey)
{
    Language& language = english();
    language.addTranslation("menu.play", "Spielen");
    // The doubled percent sign comes out as a single one on the label: "100%%" is shown as "100%".
    language.addTranslation("menu.share", "100%%");
    LocalizedLabel* play = label<LocalizedLabel>("LocalizedLabel", "text=\"menu.play\"");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text(), "Spielen");

    std::string live;
    // The live property gives the text as shown, while the def made below gives the key. A saved
    // scene therefore stays independent of the active language.
    ASSERT_TRUE(play->owner()->getPropertyValue("LocalizedLabel", "text", &live));
    EXPECT_EQ(live, "Spielen");

    std::unique_ptr<Component::Def> saved(play->createDef());
    EXPECT_EQ(static_cast<LocalizedLabel::Def*>(saved.get())->text, "menu.play");

    const std::string share = "menu.share";
    ASSERT_TRUE(play->owner()->setPropertyValue("LocalizedLabel", "text", &share));
    EXPECT_EQ(play->text(), "100%");
    EXPECT_EQ(play->key(), "menu.share");

    // Without a translation the key itself is shown, and it is still what gets saved.
    play->setText("no such key");
    EXPECT_EQ(play->text(), "no such key");
    saved.reset(play->createDef());
    EXPECT_EQ(static_cast<LocalizedLabel::Def*>(saved.get())->text, "no such key");
}

TEST_F(TextLabelsTest, ATimeLabelFollowsTheTimerOnItsRootEveryFrame)
{
    // Both labels are children of the node with the timer, and neither has one of its own. The
    // second opts out with getFromTimer and must keep its text.
    Node* root = load("<node name=\"clock\"><Timer duration=\"90\"/><node name=\"face\"><TimeLabel font=\"layout\" "
                      "text=\"--\"/></node><node name=\"still\"><TimeLabel font=\"layout\" getFromTimer=\"false\" "
                      "text=\"--\"/></node></node>");
    ASSERT_NE(root, nullptr);
    TimeLabel* face = root->getChildByPath("face")->getComponent<TimeLabel>();
    TimeLabel* still = root->getChildByPath("still")->getComponent<TimeLabel>();
    ASSERT_NE(face->timer(), nullptr);
    // The timer is started before the update, with no time passing in between: the full 90 seconds
    // show as 01:30.
    root->getComponent<Timer>()->start();
    ComponentManager::updateComponents(UpdateStage::FrameDraw);
    EXPECT_EQ(face->text(), "01:30");
    EXPECT_EQ(still->text(), "--");
}

} // namespace
