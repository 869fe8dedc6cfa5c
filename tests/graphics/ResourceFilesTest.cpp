/*
 * Exercises the path helpers that turn a resource name into a file path and back. Only one file is
 * written, below the primary folder, so both outcomes of the lookup show; the name check and the
 * lookup then run over the same bad names.
 */
#include "graphics/ResourceFiles.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace KRN;

namespace {

TEST(ResourceFiles, PrimaryFolderWhenTheFileIsThereElseFallback)
{
    std::string root = KRN::Test::makeTempDir("resourcefiles");
    std::string primary = root + "/package/textures/";
    std::string fallback = root + "/data/textures/";
    KRN::Test::writeFile(primary + "editor/skin.png", "png");
    EXPECT_EQ(ResourceFiles::resolve(primary.c_str(), fallback.c_str(), "editor/skin.png"), primary + "editor/skin.png");
    // The file is in neither folder, so the fallback path comes back without proof that anything
    // is there.
    EXPECT_EQ(ResourceFiles::resolve(primary.c_str(), fallback.c_str(), "missing.png"), fallback + "missing.png");
}

TEST(ResourceFiles, NamesThatLeaveTheFolderAreRefused)
{
    for (const char* bad : {"", "/etc/passwd", "../secret.png", "a/../../b.png", "a/..", "..", "a\\b.png"}) {
        EXPECT_FALSE(ResourceFiles::staysInsideFolder(bad)) << bad;
        EXPECT_EQ(ResourceFiles::resolve("p/", "f/", bad), "") << bad;
    }
    EXPECT_FALSE(ResourceFiles::staysInsideFolder(nullptr));
    // Two dots count only as a whole path component; as part of a longer name they are ordinary
    // characters.
    for (const char* good : {"a.png", "editor/DarkSkin2.png", "..a.png", "a../b.png", "./a.png"})
        EXPECT_TRUE(ResourceFiles::staysInsideFolder(good)) << good;
}

TEST(ResourceFiles, WritersKeepThePartAfterTheLastKindFolder)
{
    EXPECT_STREQ(ResourceFiles::relativeToFolder("/data/global/shaders/fx/glow.fsh", "/shaders/"), "fx/glow.fsh");
    EXPECT_STREQ(ResourceFiles::relativeToFolder("/a/shaders/b/shaders/c.fsh", "/shaders/"), "c.fsh");
    EXPECT_STREQ(ResourceFiles::relativeToFolder("plain.png", "/textures/"), "plain.png");
    EXPECT_STREQ(ResourceFiles::relativeToFolder("", "/textures/"), "");
    EXPECT_STREQ(ResourceFiles::relativeToFolder(nullptr, "/textures/"), "");
}

} // namespace
