/*
 * These tests run the file helpers on real files in a temporary folder and check both the returned
 * value and what is left on disk. They cover loading, saving, copying, listing, folder work and
 * atomic replacement. Much of the weight lies on failures: a refused call must leave existing
 * files as they were and hand out no stale results. Expected contents are mostly written and read
 * back through the test support functions or std::filesystem, so a helper is not checked merely
 * against itself.
 */
#include "platform/os/File.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace KRN;
namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { dir = KRN::Test::makeTempDir("file"); }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

// Lets the listing tests check for a name without depending on the order of the entries.
bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST_F(FileTest, LoadingAnEmptyFileGivesLengthZeroAndATerminator)
{
    KRN::Test::writeFile(path("empty"), "");
    char* buffer = nullptr;
    // Starts at -1 so that the zero expected below must have been written by the load.
    int length = -1;
    ASSERT_TRUE(File::load(path("empty").c_str(), buffer, length));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], 0);
    // A successful load hands over an array that the caller frees, even for an empty file.
    delete[] buffer;
}

TEST_F(FileTest, LoadReadsTheWholeFileAndTerminatesIt)
{
    // The length is given explicitly because the text holds a zero byte; without it the string
    // would end after "a".
    const std::string bytes("a\0b\nc", 5);
    KRN::Test::writeFile(path("data"), bytes);
    char* buffer = nullptr;
    int length = 0;
    ASSERT_TRUE(File::loadSaveData(path("data").c_str(), buffer, length));
    // Built from the reported length, not the terminator, so the bytes after the embedded zero are
    // compared too.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), bytes);
    EXPECT_EQ(buffer[length], 0);
    delete[] buffer;
}

TEST_F(FileTest, LoadFailuresHandOutNothing)
{
    // A folder exists but cannot be loaded as a file, so it must fail just as a missing path does.
    for (const std::string& p : {path("missing"), dir}) {
        // A non-null marker that is never dereferenced; together with the length of 7 it shows
        // that a failed load resets both outputs.
        char* buffer = reinterpret_cast<char*>(1);
        int length = 7;
        EXPECT_FALSE(File::load(p.c_str(), buffer, length)) << p;
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(length, 0);
    }
}

TEST_F(FileTest, SaveAndAppendOfNothingFailAndLeaveTheFileUntouched)
{
    KRN::Test::writeFile(path("keep"), "original");
    const char* data = "x";
    // Zero and negative lengths and null data are all refused before the file is truncated.
    // saveAtomic() differs in that it accepts a length of zero.
    EXPECT_FALSE(File::save(path("keep").c_str(), data, 0));
    EXPECT_FALSE(File::save(path("keep").c_str(), data, -3));
    EXPECT_FALSE(File::save(path("keep").c_str(), nullptr, 4));
    EXPECT_FALSE(File::append(path("keep").c_str(), data, 0));
    EXPECT_EQ(KRN::Test::readFile(path("keep")), "original");
}

TEST_F(FileTest, SaveReplacesAndAppendExtends)
{
    KRN::Test::writeFile(path("f"), "a much longer text");
    ASSERT_TRUE(File::save(path("f").c_str(), "abc", 3));
    ASSERT_TRUE(File::append(path("f").c_str(), "de", 2));
    EXPECT_EQ(KRN::Test::readFile(path("f")), "abcde");
    // Saving does not create missing parent folders.
    EXPECT_FALSE(File::save(path("no/such/folder/f").c_str(), "abc", 3));
}

TEST_F(FileTest, CopyingAShortFileOverALongOneLeavesExactlyTheShortBytes)
{
    KRN::Test::writeFile(path("long"), std::string(10000, 'L'));
    KRN::Test::writeFile(path("short"), "short");
    // The destination comes first and the source second. Any of the 10000 old bytes left behind
    // would show after "short".
    ASSERT_TRUE(File::copy(path("long").c_str(), path("short").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("long")), "short");
}

TEST_F(FileTest, CopyOfSeveralBlocksAndOntoItself)
{
    std::string big;
    // Makes 12305 bytes, 17 more than three times 4096, so the copy cannot end on a 4096-byte
    // boundary. The values wrap through every byte value, zero included.
    for (int i = 0; i < 3 * 4096 + 17; ++i)
        big += static_cast<char>(i * 7);
    KRN::Test::writeFile(path("big"), big);
    ASSERT_TRUE(File::copy(path("copy").c_str(), path("big").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("copy")), big);
    // Must not truncate the source.
    EXPECT_TRUE(File::copy(path("big").c_str(), path("big").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("big")), big);
    // A missing source must fail without leaving an empty destination behind.
    EXPECT_FALSE(File::copy(path("x").c_str(), path("missing").c_str()));
    EXPECT_FALSE(File::exists(path("x").c_str()));
}

TEST_F(FileTest, ListingsSplitFilesAndFoldersAndApplyTheFilter)
{
    KRN::Test::writeFile(path("project.objects.xml"), "x");
    KRN::Test::writeFile(path("levels.objects.xml"), "x");
    fs::create_directories(path("sub"));
    std::vector<std::string> names;
    File::listFiles(names, dir.c_str(), "project.");
    EXPECT_EQ(names, std::vector<std::string>{"project.objects.xml"});
    // The list is replaced, not extended: two names come back, not three, and the folder "sub" is
    // not among them.
    File::listFiles(names, dir.c_str());
    EXPECT_EQ(names.size(), 2u);
    // The folder's own "." and ".." entries are part of the result, so callers that descend into
    // the folders must skip them.
    File::listFolders(names, dir.c_str());
    EXPECT_TRUE(contains(names, "."));
    EXPECT_TRUE(contains(names, ".."));
    EXPECT_TRUE(contains(names, "sub"));
    EXPECT_EQ(names.size(), 3u);
    // A folder that cannot be listed still clears the names from the previous call.
    File::listFolders(names, path("missing").c_str());
    EXPECT_TRUE(names.empty());
}

TEST_F(FileTest, CreateDirMakesParentsAndAcceptsAnExistingFolder)
{
    EXPECT_TRUE(File::createDir(path("a/b/c").c_str()));
    EXPECT_TRUE(File::directoryExists(path("a/b/c").c_str()));
    // The folder already exists and the path ends in a slash; both are accepted.
    EXPECT_TRUE(File::createDir(path("a/b/").c_str()));
    KRN::Test::writeFile(path("plain"), "x");
    // An existing path counts as success only if it is a folder, so a plain file in its place is a
    // failure.
    EXPECT_FALSE(File::createDir(path("plain").c_str()));
    EXPECT_FALSE(File::createDir(""));
}

TEST_F(FileTest, CopyFolderAndRemoveDirRecursively)
{
    KRN::Test::writeFile(path("src/a.txt"), "A");
    KRN::Test::writeFile(path("src/deep/b.txt"), "B");
    KRN::Test::writeFile(path("src/deep.txt/c.txt"), "C");
    KRN::Test::writeFile(path("src/skip.bin"), "S");
    ASSERT_TRUE(File::copyFolder(path("dst").c_str(), path("src").c_str(), true));
    EXPECT_EQ(KRN::Test::readFile(path("dst/deep/b.txt")), "B");
    EXPECT_EQ(KRN::Test::readFile(path("dst/skip.bin")), "S");
    // The filter applies to folder names as well as file names.
    ASSERT_TRUE(File::copyFolder(path("filtered").c_str(), path("src").c_str(), true, ".txt"));
    EXPECT_EQ(KRN::Test::readFile(path("filtered/a.txt")), "A");
    EXPECT_EQ(KRN::Test::readFile(path("filtered/deep.txt/c.txt")), "C");
    // b.txt would match the filter by itself, but its folder "deep" does not, so the copy never
    // descends to it.
    EXPECT_FALSE(File::exists(path("filtered/deep").c_str()));
    EXPECT_FALSE(File::exists(path("filtered/skip.bin").c_str()));

    EXPECT_FALSE(File::removeDir(path("dst").c_str(), false)); // not empty without recursion
    EXPECT_TRUE(File::removeDir(path("dst").c_str(), true));
    EXPECT_FALSE(File::exists(path("dst").c_str()));
}

TEST_F(FileTest, RemoveDirRemovesLinksWithoutFollowingThem)
{
    KRN::Test::writeFile(path("outside/precious.txt"), "keep me");
    KRN::Test::writeFile(path("doomed/file.txt"), "x");
    // The link sits inside the folder to be deleted and points outside it. Recursive removal must
    // delete the link itself and not the target's contents.
    fs::create_directory_symlink(path("outside"), path("doomed/link"));
    ASSERT_TRUE(File::removeDir(path("doomed").c_str(), true));
    EXPECT_FALSE(File::exists(path("doomed").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("outside/precious.txt")), "keep me");
}

TEST_F(FileTest, LastModifiedAndExists)
{
    KRN::Test::writeFile(path("f"), "x");
    EXPECT_TRUE(File::exists(path("f").c_str()));
    EXPECT_FALSE(File::exists(nullptr));
    EXPECT_GT(File::lastModified(path("f").c_str()), 0u);
    // Zero stands for "no such file", so it cannot be taken for a real time.
    EXPECT_EQ(File::lastModified(path("missing").c_str()), 0u);
    EXPECT_TRUE(File::remove(path("f").c_str()));
    // The second removal fails because the file is already gone.
    EXPECT_FALSE(File::remove(path("f").c_str()));
}

TEST_F(FileTest, AtomicSaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    KRN::Test::writeFile(path("save.xml"), "old and longer content");
    ASSERT_TRUE(File::saveAtomic(path("save.xml").c_str(), "new", 3));
    EXPECT_EQ(KRN::Test::readFile(path("save.xml")), "new");
    // The content goes through a temporary file whose path atomicTempPath() gives; after success
    // nothing may remain there.
    EXPECT_FALSE(fs::exists(File::atomicTempPath(path("save.xml").c_str())));
    // An empty file is a file too; a fresh name is created.
    ASSERT_TRUE(File::saveAtomic(path("fresh").c_str(), "", 0));
    EXPECT_TRUE(fs::exists(path("fresh")));
    EXPECT_EQ(fs::file_size(path("fresh")), 0u);
    // A leftover temporary file from an earlier crash is simply overwritten.
    KRN::Test::writeFile(File::atomicTempPath(path("save.xml").c_str()), "half a fi");
    ASSERT_TRUE(File::saveAtomic(path("save.xml").c_str(), "again", 5));
    EXPECT_EQ(KRN::Test::readFile(path("save.xml")), "again");
    EXPECT_FALSE(fs::exists(File::atomicTempPath(path("save.xml").c_str())));
}

TEST_F(FileTest, AFailedAtomicSaveKeepsTheOldFile)
{
    KRN::Test::writeFile(path("save.xml"), "old");
    // Something that is not a file stands where the temporary file goes.
    fs::create_directory(File::atomicTempPath(path("save.xml").c_str()));
    // The temporary file cannot be opened, so the save stops before it touches the old content.
    EXPECT_FALSE(File::saveAtomic(path("save.xml").c_str(), "new", 3));
    EXPECT_EQ(KRN::Test::readFile(path("save.xml")), "old");

    // A folder in the file's own place cannot be replaced; the temporary file goes again.
    fs::create_directory(path("folder"));
    // Here the temporary file can be written and only the final replacement fails, so the clean-up
    // after that step is what gets tested.
    EXPECT_FALSE(File::saveAtomic(path("folder").c_str(), "new", 3));
    EXPECT_TRUE(fs::is_directory(path("folder")));
    EXPECT_FALSE(fs::exists(File::atomicTempPath(path("folder").c_str())));

    EXPECT_FALSE(File::saveAtomic(path("missing/sub.xml").c_str(), "new", 3));
    EXPECT_FALSE(File::saveAtomic(nullptr, "new", 3));
    EXPECT_FALSE(File::saveAtomic(path("x").c_str(), nullptr, 3));
}

TEST_F(FileTest, AtomicTemporaryNamesAreRecognised)
{
    // Takes the name from atomicTempPath() itself, so the two functions must agree on the naming.
    EXPECT_TRUE(File::isAtomicTempName(File::atomicTempPath("user.uo.xml")));
    EXPECT_FALSE(File::isAtomicTempName("user.uo.xml"));
    // The bare ending with no file name before it is not a temporary name.
    EXPECT_FALSE(File::isAtomicTempName(".tmp"));
}
