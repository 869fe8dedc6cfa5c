/*
 * Checks the paths, version values, clock, quit request and statistics log that System hands out.
 * System is reached through static calls and keeps its state for the whole process, so the
 * SystemTest fixture points it at a temporary bundle and project before each test and undoes that
 * afterwards. Tests outside the fixture put back by hand what they change. Version tests write
 * versionInfo.xml into the bundle and read it through System, while the log test compares what one
 * call appended to the shared log file.
 */
#include "graphics/RenderManager.h"
#include "platform/linux/QuitRequest.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace KRN;
namespace fs = std::filesystem;

namespace {

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Paths cached by an earlier test would still name that test's bundle, so they are dropped
        // before the new folder and names are set.
        System::resetCachedPaths();
        bundle = KRN::Test::makeTempDir("bundle");
        System::setBundleResourceFolder(bundle);
        System::setProjectName("Proj", "Full Title");
    }
    void TearDown() override
    {
        System::setBundleResourceFolder("");
        System::resetCachedPaths();
    }

    std::string bundle;
};

} // namespace

TEST_F(SystemTest, FoldersFollowTheProjectNames)
{
    EXPECT_EQ(std::string(System::resourcePath().c_str()), bundle + "/data/");
    EXPECT_EQ(std::string(System::projectResourcePath().c_str()), bundle + "/data/Proj/");
    // The doubled slash belongs to the expected value: the comparison is by string, so a tidied
    // path would fail here although it names the same folder.
    EXPECT_EQ(std::string(System::globalResourcePath().c_str()), bundle + "/data//global/");
    EXPECT_STREQ(System::projectName().c_str(), "Proj");
    EXPECT_STREQ(System::executableName().c_str(), "Full Title");

    // The test needs XDG_DATA_HOME in the environment, as a std::string cannot be built from the
    // null that getenv returns for an unset variable. The user folder takes the second name, "Full
    // Title", while the resource folder above takes the first, "Proj".
    const std::string user = std::string(std::getenv("XDG_DATA_HOME")) + "/Full Title/";
    EXPECT_EQ(std::string(System::documentPath().c_str()), user);
    // Nothing in the test creates this folder, so asking for documentPath() must have done it.
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_EQ(System::savePath(), System::documentPath());
    EXPECT_EQ(std::string(System::packagePath().c_str()), user + "packages/");
    EXPECT_EQ(std::string(System::syncPath().c_str()), user + "sync/");
}

TEST_F(SystemTest, VersionFileGivesItsThreeValues)
{
    KRN::Test::writeFile(bundle + "/data/Proj/versionInfo.xml",
                    "<root><versionNumber value=\"1.2\"/><buildNumber value=\"345\"/>"
                    "<compatibleVersion value=\"1.0\"/></root>");
    EXPECT_STREQ(System::versionNumber().c_str(), "1.2");
    EXPECT_STREQ(System::buildNumber().c_str(), "345");
    EXPECT_STREQ(System::compatibleVersion().c_str(), "1.0");
}

TEST_F(SystemTest, MissingVersionValuesStayEmptyAndAreReadAgain)
{
    EXPECT_TRUE(System::versionNumber().empty());
    KRN::Test::writeFile(bundle + "/data/Proj/versionInfo.xml", "<root><buildNumber value=\"7\"/></root>");
    EXPECT_TRUE(System::versionNumber().empty());
    EXPECT_STREQ(System::buildNumber().c_str(), "7");
    KRN::Test::writeFile(bundle + "/data/Proj/versionInfo.xml", "<root><versionNumber value=\"2\"/></root>");
    // Works only if an empty version number is looked up in the file again instead of being kept
    // as the answer.
    EXPECT_STREQ(System::versionNumber().c_str(), "2");
}

TEST(SystemData, ShippedVersionFileIsComplete)
{
    // This case runs without the fixture, so it clears the cached paths itself, before and after.
    System::resetCachedPaths();
    System::setProjectName("Tarnvale", "Tarnvale");
    EXPECT_FALSE(System::versionNumber().empty());
    EXPECT_FALSE(System::buildNumber().empty());
    EXPECT_FALSE(System::compatibleVersion().empty());
    EXPECT_TRUE(fs::is_directory(std::string(System::globalResourcePath().c_str())));
    System::resetCachedPaths();
}

TEST(SystemClock, InjectedTimeSourceReplacesTheWallClock)
{
    System::setTimeSource([] { return 42.5; });
    EXPECT_EQ(System::getTime(), 42.5);
    // A null source brings the wall clock back. Later tests share the same System, so the injected
    // 42.5 must not stay behind.
    System::setTimeSource(nullptr);
    double a = System::getTime();
    EXPECT_GT(a, 1.6e9);
    EXPECT_GE(System::getTime(), a);
}

TEST(SystemExit, AsksTheApplicationToTerminate)
{
    // Clears a request an earlier test may have left, since take() both reports and removes it.
    QuitRequest::take();
    EXPECT_FALSE(QuitRequest::pending());
    // Must return: it only raises the request, otherwise the test process would end here.
    System::exit();
    EXPECT_TRUE(QuitRequest::pending());
    EXPECT_TRUE(QuitRequest::take());
    EXPECT_FALSE(QuitRequest::pending());
}

// The system information shows the OpenGL version and extensions the render
// manager found when it started.
TEST_F(SystemTest, SystemInformationShowsWhatTheRenderManagerFound)
{
    if (!logger.started())
        logger.start(true);
    // Returns only the text added by this one probe and report: the log's size is noted first and
    // everything before it is cut off.
    auto logOf = [](const char* version, const char* extensions) {
        const size_t before = KRN::Test::readFile(logger.path()).size();
        Singleton<RenderManager>::instance()->probeCapabilities(version, extensions);
        System::logStats();
        return KRN::Test::readFile(logger.path()).substr(before);
    };
    // With version 3.3 both extensions count as available although the extension list is empty.
    std::string log = logOf("3.3 Core", "");
    EXPECT_NE(log.find("* OpenGL version: 3.3 ("), std::string::npos) << log;
    EXPECT_NE(log.find("* GL extension GL_ARB_instanced_arrays: available\n"), std::string::npos) << log;
    EXPECT_NE(log.find("* GL extension GL_EXT_gpu_shader4: available\n"), std::string::npos) << log;

    // At 2.1 the list decides, by whole names: GL_ARB_instanced_arrays_2 merely starts with the
    // wanted name and must not count as it.
    log = logOf("2.1 Mesa", "GL_EXT_gpu_shader4 GL_ARB_instanced_arrays_2");
    EXPECT_NE(log.find("* OpenGL version: 2.1 ("), std::string::npos) << log;
    EXPECT_NE(log.find("* GL extension GL_ARB_instanced_arrays: not found!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("* GL extension GL_EXT_gpu_shader4: available\n"), std::string::npos) << log;
}
