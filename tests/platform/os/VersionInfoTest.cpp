/*
 * Checks how System reads versionInfo.xml when the file is complete, missing or malformed. Each
 * test first calls useVersionFile, which builds a bundle and points System at it, and then asks
 * for the values; TearDown resets System because its state outlives the test.
 */
#include "common/TestSupport.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <string>

using namespace KRN;

namespace {

// A bundle folder holding data/Proj/ with the given version file (none when empty).
class VersionInfo : public ::testing::Test {
protected:
    void useVersionFile(const std::string& content)
    {
        std::string bundle = KRN::Test::makeTempDir("version-bundle");
        // The project folder is made even when no file goes into it, so the missing-file case
        // differs from the others by the file alone.
        KRN::Test::makeTempDir("version-bundle/data/Proj");
        // Kept in a member because the missing-file test looks for this exact path in the log.
        m_path = bundle + "/data/Proj/versionInfo.xml";
        if (!content.empty())
            KRN::Test::writeFile(m_path, content);
        System::setBundleResourceFolder(bundle);
        System::setProjectName("Proj", "Version Test");
    }

    void TearDown() override
    {
        System::setBundleResourceFolder("");
        System::resetCachedPaths();
    }

    std::string m_path;
};

} // namespace

TEST_F(VersionInfo, ReadsTheThreeNumbers)
{
    useVersionFile("<root>\n\t<versionNumber value=\"1.2\" />\n\t<buildNumber value=\"345\" />\n"
                   "\t<compatibleVersion value=\"1.0\" />\n</root>\n");
    EXPECT_STREQ(System::versionNumber().c_str(), "1.2");
    EXPECT_STREQ(System::buildNumber().c_str(), "345");
    EXPECT_STREQ(System::compatibleVersion().c_str(), "1.0");
}

TEST_F(VersionInfo, MissingFileIsLoggedAndLeavesNoVersion)
{
    if (!logger.started())
        logger.start(true);
    useVersionFile("");
    EXPECT_TRUE(System::versionNumber().empty());
    std::string log = KRN::Test::readFile(logger.path());
    EXPECT_NE(log.find("skipping missing file '" + m_path + "'"), std::string::npos) << log;
}

TEST_F(VersionInfo, MalformedFileLeavesNoVersionWithoutStopping)
{
    // versionNumber is never closed, so the XML is not well formed. Its value 1.2 stands before
    // the error and still must not be reported.
    useVersionFile("<root>\n\t<versionNumber value=\"1.2\">\n</root>\n");
    EXPECT_TRUE(System::versionNumber().empty());
    EXPECT_TRUE(System::buildNumber().empty());
}
