// The editor subscribes to the kernel's notices from start-up and lists
// them; without it they go to the log.
#include "core/Notices.h"

#include "base/Symbols.h"
#include "common/TestSupport.h"
#include "core/NodeManager.h"
#include "platform/os/Logger.h"
#include "ui/korred/root/GUIManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace KRN;

namespace {

// Keeps each test from leaking into the next. The member initialiser of m_editor reads the current
// subscriber while the fixture is built, so the saved value is the editor's own, whatever a test
// body subscribes later. TearDown puts it back, stops the log and destroys the GUIManager, whose
// notification list would otherwise carry over into the tests that expect it empty.
class EditorNoticesTest : public ::testing::Test {
protected:
    void SetUp() override { logger.start(true); }
    void TearDown() override
    {
        Notices::subscribe(m_editor);
        logger.stop();
        Singleton<GUIManager>::destroyInstance();
    }

    static std::string log() { return KRN::Test::readFile(logger.path()); }
    static const std::vector<GUIManager::Notification>& listed() { return the<GUIManager>()->notifications(); }

    // The editor's subscription, put back after every test.
    Notices::Subscriber m_editor = Notices::subscriber();
};

} // namespace

TEST_F(EditorNoticesTest, TheEditorIsSubscribedFromStartUp) { EXPECT_NE(m_editor, nullptr); }

TEST_F(EditorNoticesTest, WithTheEditorANoticeReachesItsListAndNotTheLog)
{
    Symbols::createSymbolDatabase();
    // The notice below needs a real node, so that the list can be asked for the same one again;
    // the second notice is sent without a node and must give null.
    NodeManager::initScene(8);
    Node* node = NodeManager::createFromScratch(FixedSymbol());
    Notices::notify(WarnLevel::Error, "template door not found", node);
    Notices::notify(WarnLevel::Note, "plain");
    ASSERT_EQ(listed().size(), 2u);
    EXPECT_EQ(listed()[0].level, WarnLevel::Error);
    EXPECT_EQ(listed()[0].text, "template door not found");
    EXPECT_EQ(listed()[0].node(), node);
    EXPECT_EQ(listed()[1].level, WarnLevel::Note);
    EXPECT_EQ(listed()[1].node(), nullptr);
    EXPECT_EQ(log().find("template door not found"), std::string::npos) << log();
    NodeManager::deleteAll();
}

TEST_F(EditorNoticesTest, WithoutTheEditorANoticeGoesToTheLog)
{
    // subscribe hands back the subscriber it replaces, here the editor's. With null in its place a
    // notice is written to the log, its level spelled out before the text.
    EXPECT_EQ(Notices::subscribe(nullptr), m_editor);
    Notices::notify(WarnLevel::Warning, "texture moss.png is missing");
    Notices::notify(WarnLevel::Error, "template door not found");
    const std::string text = log();
    EXPECT_NE(text.find("Warning: texture moss.png is missing"), std::string::npos) << text;
    EXPECT_NE(text.find("Error: template door not found"), std::string::npos) << text;
    EXPECT_TRUE(listed().empty());
}

TEST_F(EditorNoticesTest, ASubscriberTakesTheNoticesInsteadOfTheEditor)
{
    // Static, so the lambda can reach it without a capture; cleared because it outlives the test
    // body if the test is repeated.
    static std::string seen;
    seen.clear();
    Notices::subscribe([](WarnLevel::Levels level, const char* text, Node*) {
        seen += std::to_string(int(level)) + text;
    });
    Notices::notify(WarnLevel::Warning, "bad value");
    // The level's number comes first, then the text: Warning is 1.
    EXPECT_EQ(seen, "1bad value");
    EXPECT_TRUE(listed().empty());
}
