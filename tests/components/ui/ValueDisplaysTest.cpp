// Value displays on bitmap-font labels: configuration entries and property
// values shown every frame, and property labels filling their templates.
#include "components/rendering/RenderingTest.h"

#include "common/NoticeRecorder.h"
#include "components/ui/IntLabel.h"
#include "components/ui/LocalizedLabel.h"
#include "components/ui/PropertyLabel.h"
#include "components/ui/ShowValue.h"
#include "core/ConfigurationManager.h"
#include "core/PropertyReference.h"
#include "core/SceneManager.h"

#include <string>
#include <vector>

using namespace KRN;

namespace {

// Each test builds a level from XML, runs it through its init stages and compares label texts and
// recorded notices. Property paths start at "root" although the loaded top node is named n1, n2
// and so on.
class ValueDisplaysTest : public KRN::Test::FontRenderingTest {
protected:
    void SetUp() override
    {
        FontRenderingTest::SetUp();
        Singleton<PropertyReferenceManager>::instance()->init();
        notices.clear(); // those of the set-up
    }
    void TearDown() override
    {
        ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
        // The configuration manager is shared, so the entries a test has set are taken out again.
        // The one set without a group is removed without one.
        config->removeValue("version", "versionInfo");
        config->removeValue("motto");
        Singleton<PropertyReferenceManager>::instance()->clear();
        RenderingTest::TearDown();
    }

    // A root node with the given body, made while the scene loads, then
    // brought to SceneLoaded and LevelStarted as a level load does.
    Node* level(const std::string& body, bool startIt = true)
    {
        // An earlier level may have left the scene running, so the state goes back to loading for
        // each new one.
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneLoading);
        // The counter gives each level within a test its own name.
        Node* node = load(("<node name=\"n" + std::to_string(++made) + "\">" + body + "</node>").c_str());
        // With startIt false the caller can still change components before start() has their paths
        // looked up.
        if (startIt)
            start();
        return node;
    }
    static void start()
    {
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneObjectsLoaded);
        NodeManager::callInit(InitStage::SceneLoaded);
        Singleton<SceneManager>::instance()->setSceneState(SceneManager::SceneRunning);
        NodeManager::callInit(InitStage::LevelStarted);
    }
    // Tests step frames by hand, so a per-frame display shows a changed source after the next call
    // of this and not before.
    static void frame() { ComponentManager::updateComponents(UpdateStage::FrameAnimate); }

    KRN::Test::NoticeRecorder notices;
    int made = 0;
};

// The sources of the templates: two integer labels, an empty text and a
// text of 300 characters.
const char* const kSources = "<node name=\"a\"><IntLabel font=\"layout\" value=\"3\"/></node>"
                             "<node name=\"b\"><IntLabel font=\"layout\" value=\"5\"/></node>"
                             "<node name=\"e\"><BitmapFontLabel font=\"layout\" text=\"\"/></node>";

// Each % takes the next property in the list. A % with no property left becomes empty, as in
// "%-%-%" with 3 and 5, which gives "3-5-"; properties left over are ignored. An unresolved path
// keeps its place as an empty value, so "%|%" gives "|5", and it is warned about even if the
// template has no % to use it.
TEST_F(ValueDisplaysTest, TemplatesFillTheirPlaceholdersInOrder)
{
    struct Case {
        const char* text;
        const char* properties;
        std::string shown;
        size_t warnings;
    };
    // Longer than a single value may be: of these 300 characters the label shows 255.
    const std::string longText(300, 'x');
    const std::vector<Case> cases = {
        {"a%b%c", "root.a:IntLabel/value, root.b:IntLabel/value", "a3b5c", 0},
        {"%-%-%", "root.a:IntLabel/value, root.b:IntLabel/value", "3-5-", 0},
        {"a%c", "", "ac", 0},
        {"plain", "root.a:IntLabel/value, root.nowhere:IntLabel/value", "plain", 1},
        {"", "root.a:IntLabel/value", "", 0},
        {"[%][%]", "root.a:IntLabel/value, root.e:BitmapFontLabel/text", "[3][]", 0},
        {"%%", "root.a:IntLabel/value, root.b:IntLabel/value", "35", 0},
        {"[%]", "root.l:BitmapFontLabel/text", "[" + std::string(255, 'x') + "]", 0},
        {"%|%", "root.nowhere:IntLabel/value, root.b:IntLabel/value", "|5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Dropped here so that the warning count below belongs to this case alone.
        notices.clear();
        Node* root = level(std::string(kSources) + "<node name=\"l\"><BitmapFontLabel font=\"layout\" text=\"" +
                           longText + "\"/></node><node name=\"t\"><PropertyLabel font=\"layout\" text=\"" + c.text +
                           "\" properties=\"" + c.properties + "\"/></node>");
        ASSERT_NE(root, nullptr);
        PropertyLabel* label = root->getChild(Symbolize("t"), false)->getComponent<PropertyLabel>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->displayText(), c.shown);
        EXPECT_EQ(label->text(), c.text) << "the template stays";
        EXPECT_EQ(notices.texts().size(), c.warnings);
        NodeManager::destroy(root, false);
    }
}

TEST_F(ValueDisplaysTest, AnUnresolvedPathIsWarnedAboutOnceAtSceneLoadedAndTheRestStillResolve)
{
    Node* root = level(std::string(kSources) + "<node name=\"t\"><PropertyLabel font=\"layout\" text=\"%\"/></node>",
                       false);
    PropertyLabel* label = root->getChild(Symbolize("t"), false)->getComponent<PropertyLabel>();
    // Set between load and start, so that the lookup at SceneLoaded finds these two paths.
    label->setProperties({Symbolize("root.missing:IntLabel/value"), Symbolize("root.b:IntLabel/value")});
    EXPECT_TRUE(notices.texts().empty()) << "not before SceneLoaded";
    EXPECT_EQ(label->numResolved(), 0u);
    start();
    ASSERT_EQ(notices.texts().size(), 1u);
    EXPECT_EQ(notices.texts()[0], "PropertyLabel: Couldn't find property 'root.missing:IntLabel/value'");
    EXPECT_EQ(label->numResolved(), 1u);
    // The one placeholder belongs to the first path, which is missing; the 5 of the second,
    // resolved path does not move up to take its place.
    EXPECT_EQ(label->displayText(), "");
}

TEST_F(ValueDisplaysTest, ALabelRecomposesOnlyWhenToldAndShowsADestroyedSourceAsEmpty)
{
    Node* root = level(std::string(kSources) +
                       "<node name=\"t\"><PropertyLabel font=\"layout\" text=\"%/%\" "
                       "properties=\"root.a:IntLabel/value, root.b:IntLabel/value\"/></node>");
    PropertyLabel* label = root->getChild(Symbolize("t"), false)->getComponent<PropertyLabel>();
    EXPECT_EQ(label->displayText(), "3/5");
    Node* a = root->getChild(Symbolize("a"), false);
    a->getComponent<IntLabel>()->setValue(4);
    frame();
    EXPECT_EQ(label->displayText(), "3/5") << "no refresh by itself";
    // The refresh can also be asked for by name through the node, with no pointer to the label
    // needed.
    ASSERT_TRUE(root->getChild(Symbolize("t"), false)->triggerPropertyCallback("PropertyLabel", "update"));
    EXPECT_EQ(label->displayText(), "4/5");
    // The label was resolved against this node. Recomposing has to read the lost source as empty
    // and still keep the second value in the second place.
    NodeManager::destroy(a, false);
    label->update();
    EXPECT_EQ(label->displayText(), "/5");
    const std::string next = "(%)";
    // A new template is composed at once, without update(). Its single placeholder takes the first
    // source, which is gone, hence the empty brackets.
    label->setText(next);
    EXPECT_EQ(label->displayText(), "()");
}

TEST_F(ValueDisplaysTest, APropertyValueIsShownEveryFrameAndAnUnresolvedPathLeavesTheLabel)
{
    Node* root = level(std::string(kSources) +
                       "<node name=\"s\"><BitmapFontLabel font=\"layout\" text=\"before\"/>"
                       "<ShowPropertyValue path=\"root.b:IntLabel/value\"/></node>"
                       "<node name=\"u\"><BitmapFontLabel font=\"layout\" text=\"kept\"/>"
                       "<ShowPropertyValue path=\"root.none:IntLabel/value\"/></node>");
    BitmapFontLabel* shown = root->getChild(Symbolize("s"), false)->getComponent<BitmapFontLabel>();
    BitmapFontLabel* kept = root->getChild(Symbolize("u"), false)->getComponent<BitmapFontLabel>();
    frame();
    EXPECT_EQ(shown->text(), "5");
    EXPECT_EQ(kept->text(), "kept");
    // Unlike a PropertyLabel, this display gives no notice for a path that leads nowhere.
    EXPECT_TRUE(notices.texts().empty());
    Node* b = root->getChild(Symbolize("b"), false);
    b->getComponent<IntLabel>()->setValue(12);
    frame();
    EXPECT_EQ(shown->text(), "12");
    NodeManager::destroy(b, false);
    frame();
    EXPECT_EQ(shown->text(), "12") << "a source gone reads as unresolved";
    ShowPropertyValue* display = root->getChild(Symbolize("s"), false)->getComponent<ShowPropertyValue>();
    // The new path is taken up although both init stages have passed; the display needs no restart
    // to change its source.
    display->setPath(Symbolize("root.a:IntLabel/value"));
    frame();
    EXPECT_EQ(shown->text(), "3");
}

TEST_F(ValueDisplaysTest, ConfigurationEntriesShowTheirTextAndMissingOnesShowNothing)
{
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    config->setValue("version", std::string("0.1.0"), "versionInfo");
    // Set without a group, this entry is found under "root" in the table below, while an empty
    // group name finds nothing.
    config->setValue("motto", std::string("fly"));
    struct Case {
        const char* group;
        const char* entry;
        const char* shown;
    };
    const Case cases[] = {
        {"versionInfo", "version", "0.1.0"}, {"root", "motto", "fly"}, {"", "motto", ""},
        {"versionInfo", "nothing", ""},      {"nogroup", "version", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + "/" + c.entry);
        // The label starts as "x", so an empty text proves that the display has written it. The
        // lookup below asks for a BitmapFontLabel and gets the LocalizedLabel, so a derived label
        // serves as well.
        Node* root = level(std::string("<LocalizedLabel font=\"layout\" text=\"x\"/><ShowConfigurationValue group=\"") +
                           c.group + "\" entry=\"" + c.entry + "\"/>");
        frame();
        EXPECT_EQ(root->getComponent<BitmapFontLabel>()->text(), c.shown);
        NodeManager::destroy(root, false);
    }
}

TEST_F(ValueDisplaysTest, ADisplayWithoutALabelIsReportedOnceAndShowsNothing)
{
    Node* root = level("<ShowConfigurationValue group=\"root\" entry=\"motto\"/>"
                       "<node name=\"child\"><BitmapFontLabel font=\"layout\" text=\"child\"/></node>");
    ASSERT_EQ(notices.texts().size(), 1u);
    EXPECT_EQ(notices.texts()[0], "ShowConfigurationValue: no bitmap-font label on its node; it shows nothing");
    // From here on the entry has a value, so there would be something to show. Two frames then
    // prove that the child's text stays untouched and that the notice is not repeated.
    Singleton<ConfigurationManager>::instance()->setValue("motto", std::string("fly"));
    frame();
    frame();
    EXPECT_EQ(root->getComponent<ShowConfigurationValue>()->label(), nullptr);
    EXPECT_EQ(root->getChild(Symbolize("child"), false)->getComponent<BitmapFontLabel>()->text(), "child")
        << "children are not searched";
    EXPECT_EQ(notices.texts().size(), 1u);
}

} // namespace
