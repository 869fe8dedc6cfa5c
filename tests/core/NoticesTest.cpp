// The sink for content problems: a subscriber takes the notices, and without
// one they go to the log.
#include "core/Notices.h"

#include "base/Symbols.h"
#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "core/NodeManager.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>

#include <string>

using namespace KRN;
using KRN::Test::NoticeRecorder;

namespace {

// Starts the log for each test. The subscriber in place when the fixture is constructed is kept in
// m_before, so a test may replace it freely.
class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override { logger.start(true); }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT, so a null or test-local subscriber doesn't
        // reach the next test.
        Notices::subscribe(m_before);
        logger.stop();
    }

    static std::string log() { return KRN::Test::readFile(logger.path()); }

    // The process's subscriber, put back after every test.
    Notices::Subscriber m_before = Notices::subscriber();
};

} // namespace

TEST_F(NoticesTest, ASubscriberTakesTheNoticeWithItsLevelAndNodeAndTheLogDoesNot)
{
    // The recorder is made after m_before was read and goes out of scope before TearDown, so the
    // fixture puts back what was there before both.
    const NoticeRecorder notices;
    Symbols::createSymbolDatabase();
    NodeManager::initScene(8);
    Node* node = NodeManager::createFromScratch(FixedSymbol());
    Notices::notify(WarnLevel::Error, "template door not found", node);
    Notices::notify(WarnLevel::Note, "plain");
    const auto& listed = notices.notices();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].level, WarnLevel::Error);
    EXPECT_EQ(listed[0].text, "template door not found");
    EXPECT_EQ(listed[0].node(), node);
    EXPECT_EQ(listed[1].level, WarnLevel::Note);
    EXPECT_EQ(listed[1].node(), nullptr);
    // The notice went to one place only: once a subscriber has taken it, the log file must not
    // hold its text.
    EXPECT_EQ(log().find("template door not found"), std::string::npos) << log();
    NodeManager::deleteAll();
}

TEST_F(NoticesTest, WithoutASubscriberANoticeGoesToTheLog)
{
    const NoticeRecorder notices;
    // The recorder is still alive but no longer subscribed, so its empty list at the end shows
    // that the log replaced it.
    Notices::subscribe(nullptr);
    Notices::notify(WarnLevel::Warning, "texture moss.png is missing");
    Notices::notify(WarnLevel::Error, "template door not found");
    const std::string text = log();
    EXPECT_NE(text.find("Warning: texture moss.png is missing"), std::string::npos) << text;
    EXPECT_NE(text.find("Error: template door not found"), std::string::npos) << text;
    EXPECT_TRUE(notices.notices().empty());
}

TEST_F(NoticesTest, ASubscriberTakesTheNoticesInsteadOfTheOneBeforeAndHandsItBack)
{
    const NoticeRecorder notices;
    // A static needs no capture, so the lambda can be a plain subscriber that compares with ==. It
    // outlives the test, hence the clear for repeated runs.
    static std::string seen;
    seen.clear();
    const Notices::Subscriber mine = [](WarnLevel::Levels level, const char* text, Node*) {
        seen += std::to_string(int(level)) + text;
    };
    const Notices::Subscriber before = Notices::subscribe(mine);
    Notices::notify(WarnLevel::Warning, "bad value");
    // The lambda puts the level's number in front of the text: Warning is 1.
    EXPECT_EQ(seen, "1bad value");
    EXPECT_TRUE(notices.notices().empty());
    // subscribe returns the subscriber it replaces, which lets nested users hand back the earlier
    // one.
    EXPECT_EQ(Notices::subscribe(before), mine);
    Notices::notify(WarnLevel::Note, "again");
    EXPECT_EQ(notices.count("again"), 1u);
}

TEST_F(NoticesTest, ComponentNoticesNameTheClassAndAreCutAt127Characters)
{
    const NoticeRecorder notices;
    const auto& listed = notices.notices();
    Notices::notifyComponent(WarnLevel::Warning, "bad value", "SpriteRenderer", nullptr);
    const std::string text(200, 'x');
    Notices::notifyComponent(WarnLevel::Error, text.c_str(), "Box2dBody", nullptr);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].text, "SpriteRenderer: bad value");
    // The limit covers the prefix too: "Box2dBody: " takes 11 characters, which leaves 116 of the
    // 200 x's.
    EXPECT_EQ(listed[1].text.size(), 127u);
    EXPECT_EQ(listed[1].text.rfind("Box2dBody: xxx", 0), 0u);

    Notices::subscribe(nullptr);
    Notices::notifyComponent(WarnLevel::Note, "no frames", "SpriteAnimator", nullptr);
    // In the log the level comes first, then the class, then the text.
    EXPECT_NE(log().find("Note: SpriteAnimator: no frames"), std::string::npos) << log();
}
