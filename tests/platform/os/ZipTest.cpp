/*
 * Runs File::createZip and File::unZip on real archives in a temporary folder and checks what ends
 * up on disk. Archives come from createZip or are written directly with libzip, which allows entry
 * names and claims that an ordinary folder would not give. unZip places the content in a folder
 * named after the archive, so pack.zip unpacked to x gives x/pack, and it either replaces that
 * folder whole or leaves it as it was. The limit tests also read the shared log from a remembered
 * position to see why an archive was refused.
 */
#include "platform/os/File.h"

#include "common/TestSupport.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace KRN;
namespace fs = std::filesystem;

namespace {

// Every file and folder below root, by relative path; folders map to "/".
std::map<std::string, std::string> snapshot(const std::string& root)
{
    // The map is ordered by path, so two trees compare equal in whatever order the directory
    // iteration visits them.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(entry.path(), root).string();
        tree[rel] = entry.is_directory() ? "/" : KRN::Test::readFile(entry.path().string());
    }
    return tree;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes an archive with exactly these entries in this order; a name ending
// in "/" is a folder entry.
void writeArchive(const std::string& path, const Entries& entries)
{
    // libzip creates the archive file but not the folders above it.
    fs::create_directories(fs::path(path).parent_path());
    int error = 0;
    // Truncating matters because several tests write pack.zip again and again: entries of the
    // previous round must not survive.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failing ASSERT leaves only this helper, not the test that called it, which then goes on
    // with whatever archive is there.
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            // The raw flag stores the name's bytes as they are, so that names with backslashes or
            // ".." reach the archive unchanged.
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW), 0) << name;
            continue;
        }
        // The last argument 0 leaves the buffer with the caller. libzip reads it when the archive
        // is closed, so the entries must live until zip_close has returned.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
    }
    // The data is written here. When closing fails the archive stays open and has to be discarded
    // to free it.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        FAIL() << "cannot write " << path;
    }
}

// Lists the names in archive order. An archive that cannot be opened gives an empty list, so
// callers compare against a size or an exact list.
std::vector<std::string> entryNames(const std::string& path)
{
    std::vector<std::string> names;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    // Nothing was changed, so the archive is dropped without writing.
    zip_discard(archive);
    return names;
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override { dir = KRN::Test::makeTempDir("zip"); }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

} // namespace

TEST_F(ZipTest, FolderRoundTripsByteForByte)
{
    // 70000 bytes is more than 65536 and includes zero bytes, the first at i = 0, so reading by
    // pieces and treating content as text would both show up in the comparison.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 131) ^ (i >> 3));
    KRN::Test::writeFile(path("pack/package.xml"), "<root/>");
    KRN::Test::writeFile(path("pack/empty.txt"), "");
    KRN::Test::writeFile(path("pack/levels/a/data.bin"), binary);
    KRN::Test::writeFile(path("pack/levels/a/zero"), "");
    fs::create_directories(path("pack/emptyFolder"));

    ASSERT_TRUE(File::createZip(path("pack.zip").c_str(), path("pack").c_str()));
    ASSERT_TRUE(File::unZip(path("pack.zip").c_str(), path("out").c_str()));
    // The archive holds no "pack/" entry, so the folder under out gets its name from pack.zip. The
    // snapshots include folders, which also proves that emptyFolder made the trip.
    EXPECT_EQ(snapshot(path("out/pack")), snapshot(path("pack")));
    EXPECT_TRUE(fs::is_regular_file(path("out/pack/empty.txt")));
    EXPECT_EQ(fs::file_size(path("out/pack/levels/a/zero")), 0u);
}

TEST_F(ZipTest, FolderEntriesComeBeforeTheirContentAndNeverStartWithASlash)
{
    KRN::Test::writeFile(path("src/a/b/c.txt"), "c");
    KRN::Test::writeFile(path("src/top.txt"), "t");
    ASSERT_TRUE(File::createZip(path("src.zip").c_str(), path("src").c_str()));
    std::vector<std::string> names = entryNames(path("src.zip"));
    // An absent name gives the size of the list, 4 here, so the comparison of top.txt with 4 is a
    // check that it is present.
    auto position = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    // The four are "a/", "a/b/", "a/b/c.txt" and "top.txt": the zipped folder itself gets no
    // entry.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_LT(position("a/"), position("a/b/"));
    EXPECT_LT(position("a/b/"), position("a/b/c.txt"));
    EXPECT_LT(position("top.txt"), 4);
    for (const std::string& n : names)
        EXPECT_NE(n[0], '/');
}

TEST_F(ZipTest, CreateZipStartsANewArchiveAndZipsASingleFile)
{
    KRN::Test::writeFile(path("first/old.txt"), "old");
    KRN::Test::writeFile(path("second.txt"), "new");
    ASSERT_TRUE(File::createZip(path("x.zip").c_str(), path("first").c_str()));
    ASSERT_TRUE(File::createZip(path("x.zip").c_str(), path("second.txt").c_str()));
    // old.txt from the first call is gone, and a single file is stored under its bare name without
    // the folders of its path.
    EXPECT_EQ(entryNames(path("x.zip")), std::vector<std::string>{"second.txt"});
}

TEST_F(ZipTest, CreateZipReportsWhatClosingReports)
{
    KRN::Test::writeFile(path("src/a.txt"), "a");
    // libzip writes an archive when it is closed, so a destination folder that does not exist can
    // come to light as late as that. createZip has to pass this failure on.
    EXPECT_FALSE(File::createZip(path("no/such/folder/x.zip").c_str(), path("src").c_str()));
    EXPECT_FALSE(File::createZip(path("y.zip").c_str(), path("missing.txt").c_str()));
}

TEST_F(ZipTest, ArchiveWithItsOwnTopFolderExtractsOnceIntoIt)
{
    // Only the file name counts for the target, not the folders a/b above it. The archive brings a
    // "pack/" of its own that matches, so no second one may be wrapped around it.
    writeArchive(path("a/b/pack.zip"), {{"pack/", ""}, {"pack/level.xml", "L"}, {"pack/sub/", ""}});
    ASSERT_TRUE(File::unZip(path("a/b/pack.zip").c_str(), path("x").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("x/pack/level.xml")), "L");
    EXPECT_TRUE(fs::is_directory(path("x/pack/sub")));
    EXPECT_FALSE(fs::exists(path("x/pack/pack")));
}

TEST_F(ZipTest, ArchiveWithoutTopFolderGetsOne)
{
    // No entry names a folder "pack/", so the whole content goes below x/pack.
    writeArchive(path("pack.zip"), {{"level.xml", "L"}, {"empty.txt", ""}, {"d/", ""}});
    ASSERT_TRUE(File::unZip(path("pack.zip").c_str(), path("x").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("x/pack/level.xml")), "L");
    // Only a name ending in "/" is a folder: an empty file stays a file.
    EXPECT_TRUE(fs::is_regular_file(path("x/pack/empty.txt")));
    EXPECT_TRUE(fs::is_directory(path("x/pack/d")));
}

TEST_F(ZipTest, ExistingTargetIsReplacedWholeButNothingElse)
{
    KRN::Test::writeFile(path("x/pack/stale.txt"), "stale");
    KRN::Test::writeFile(path("x/neighbour.txt"), "stays");
    // The archive does not mention stale.txt. A merge into the old folder would leave it behind,
    // while a replacement of the whole of x would lose neighbour.txt.
    writeArchive(path("pack.zip"), {{"fresh.txt", "F"}});
    ASSERT_TRUE(File::unZip(path("pack.zip").c_str(), path("x").c_str()));
    EXPECT_FALSE(fs::exists(path("x/pack/stale.txt")));
    EXPECT_EQ(KRN::Test::readFile(path("x/pack/fresh.txt")), "F");
    EXPECT_EQ(KRN::Test::readFile(path("x/neighbour.txt")), "stays");
}

// The installed package waits beside the new one while they swap: no
// package name may clash with the places they wait in.
TEST_F(ZipTest, EveryPackageNameReplacesItsInstalledCopy)
{
    for (const std::string name : {"pack", "old", "new"})
        for (bool ownTopFolder : {false, true}) {
            SCOPED_TRACE(name + (ownTopFolder ? " with its own top folder" : ""));
            // Starts each round with an empty target, since the list of folders at the end must
            // show this round's package alone.
            fs::remove_all(path("x"));
            KRN::Test::writeFile(path("x/" + name + "/stale.txt"), "stale");
            writeArchive(path(name + ".zip"), ownTopFolder ? Entries{{name + "/", ""}, {name + "/fresh.txt", "F"}}
                                                           : Entries{{"fresh.txt", "F"}});
            ASSERT_TRUE(File::unZip(path(name + ".zip").c_str(), path("x").c_str()));
            EXPECT_FALSE(fs::exists(path("x/" + name + "/stale.txt")));
            EXPECT_EQ(KRN::Test::readFile(path("x/" + name + "/fresh.txt")), "F");
            std::vector<std::string> names;
            File::listFolders(names, path("x").c_str());
            std::sort(names.begin(), names.end());
            // listFolders also gives "." and "..", and its order is not relied on, hence the sort.
            // Any waiting folder left in x would appear here as an extra name.
            EXPECT_EQ(names, (std::vector<std::string>{".", "..", name}));
        }
}

TEST_F(ZipTest, EntriesThatWouldLeaveTheTargetRefuseTheWholeArchive)
{
    // The absolute name still lies within this test's temporary folder, so an archive wrongly
    // accepted would write nowhere else.
    const std::string absolute = path("escaped-absolute");
    // Seen from x/pack, "../escaped" is x/escaped, and so is "a/../../escaped" once "a" and the
    // first ".." cancel out. The backslash variant asks for the same with the other separator.
    // "a//b" would stay inside, but its empty part between the slashes gets it refused too.
    const std::vector<Entries> hostile = {
        {{"ok.txt", "1"}, {"../escaped", "x"}},
        {{"ok.txt", "1"}, {absolute, "x"}},
        {{"a/../../escaped", "x"}},
        {{"a\\..\\..\\escaped", "x"}},
        {{"pack/", ""}, {"pack/ok.txt", "1"}, {"pack/../escaped", "x"}},
        {{"pack/", ""}, {"escaped", "x"}}, // outside the archive's own top folder
        {{"a//b", "x"}},
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        fs::remove_all(path("x"));
        KRN::Test::writeFile(path("x/pack/previous.txt"), "kept");
        writeArchive(path("pack.zip"), hostile[i]);
        EXPECT_FALSE(File::unZip(path("pack.zip").c_str(), path("x").c_str()));
        EXPECT_FALSE(fs::exists(path("escaped")));
        EXPECT_FALSE(fs::exists(path("x/escaped")));
        EXPECT_FALSE(fs::exists(absolute));
        // In several archives ok.txt comes before the bad name. Its absence shows that unZip does
        // not keep the good entries it met first.
        EXPECT_FALSE(fs::exists(path("x/pack/ok.txt")));
        EXPECT_EQ(KRN::Test::readFile(path("x/pack/previous.txt")), "kept"); // refused before anything changed
    }
}

TEST_F(ZipTest, TargetNamesThatAreNoFolderNameAreRefused)
{
    KRN::Test::writeFile(path("x/marker.txt"), "stays");
    // Without ".zip" these names leave nothing, "." and "..". Replacing such a target would mean
    // replacing x itself or the folder above it, so marker.txt stands for all that would be lost.
    for (const char* archive : {".zip", "..zip", "...zip"}) {
        writeArchive(path(archive), {{"f.txt", "f"}});
        EXPECT_FALSE(File::unZip(path(archive).c_str(), path("x").c_str())) << archive;
        EXPECT_EQ(KRN::Test::readFile(path("x/marker.txt")), "stays");
    }
    EXPECT_EQ(KRN::Test::readFile(path("x/marker.txt")), "stays");
    EXPECT_FALSE(File::unZip(path("missing.zip").c_str(), path("x").c_str()));
    EXPECT_FALSE(File::unZip(path(".zip").c_str(), ""));
}

TEST_F(ZipTest, LinkInPlaceOfTheTargetIsNotFollowed)
{
    KRN::Test::writeFile(path("outside/precious.txt"), "keep me");
    fs::create_directories(path("x"));
    // The link sits where the package folder belongs. Clearing the old package must remove the
    // link itself: following it would delete precious.txt in a folder that is not part of the
    // target.
    fs::create_directory_symlink(path("outside"), path("x/pack"));
    writeArchive(path("pack.zip"), {{"level.xml", "L"}});
    ASSERT_TRUE(File::unZip(path("pack.zip").c_str(), path("x").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("outside/precious.txt")), "keep me");
    EXPECT_FALSE(fs::is_symlink(path("x/pack")));
    EXPECT_EQ(KRN::Test::readFile(path("x/pack/level.xml")), "L");
}

TEST_F(ZipTest, ArchiveWithoutEntriesSucceeds)
{
    // libzip writes no file for an empty archive: craft the bare end record.
    const std::string end("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    // The record contains zero bytes, so its length of 22 is given above; a plain literal would
    // end at the first of them.
    KRN::Test::writeFile(path("none.zip"), end);
    EXPECT_TRUE(File::unZip(path("none.zip").c_str(), path("x").c_str()));
    // Even without entries the package folder is created, named after none.zip.
    EXPECT_TRUE(fs::is_directory(path("x/none")));
}

namespace {

// Returns a stored archive's bytes, so that a test can write them under the name pack.zip and
// thereby aim them at x/pack.
std::string zipFixture(const char* name) { return KRN::Test::readFile(KRN::Test::testDir() + "/platform/os/fixtures/" + name); }

} // namespace

// An archive that fails part way (an entry whose checksum does not match, an
// entry whose header claims 2 GB it does not hold) reports false and leaves
// the installed package as it was, with nothing of the new one beside it.
// The 2 GB claim is read in bounded pieces, not allocated.
TEST_F(ZipTest, AFailingArchiveLeavesTheInstalledPackage)
{
    for (const char* archive : {"bad-crc.zip", "claims-2gb.zip"}) {
        KRN::Test::removeTree(path("x"));
        KRN::Test::writeFile(path("x/pack/old.txt"), "installed");
        KRN::Test::writeFile(path("pack.zip"), zipFixture(archive));
        EXPECT_FALSE(File::unZip(path("pack.zip").c_str(), path("x").c_str())) << archive;
        EXPECT_EQ(KRN::Test::readFile(path("x/pack/old.txt")), "installed") << archive;
        std::vector<std::string> names;
        File::listFiles(names, path("x/pack").c_str());
        EXPECT_EQ(names, std::vector<std::string>{"old.txt"}) << archive;
        // The vector still holds "old.txt" from listFiles. The expected list does not, so
        // listFolders must replace the content and not append to it.
        File::listFolders(names, path("x").c_str());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".", "..", "pack"})) << archive;
    }
}

namespace {

// The installed package is as it was and nothing of the refused one lies
// beside it.
void expectOnlyInstalled(const std::string& target)
{
    EXPECT_EQ(KRN::Test::readFile(target + "/pack/old.txt"), "installed");
    std::vector<std::string> names;
    File::listFiles(names, (target + "/pack").c_str());
    EXPECT_EQ(names, std::vector<std::string>{"old.txt"});
    File::listFolders(names, target.c_str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "pack"}));
}

// An archive of `count` entries "e0", "e1", ... that all hold `content`,
// deflated fast (zeros shrink to about a two-hundredth).
void writeRepeatedArchive(const std::string& path, uint64_t count, const std::string& content)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (uint64_t i = 0; i < count; ++i) {
        // All entries point to the one buffer, so a large archive costs a single copy of the
        // content in memory. That buffer has to live until zip_close.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, ("e" + std::to_string(i)).c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0);
        // Empty entries are stored: a deflater per entry costs more than the test.
        ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), content.empty() ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                           1),
                  0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        FAIL() << "cannot write " << path;
    }
}

// Starts with an installed package and with the log's present length. The log is shared by all
// tests in the process, so newLog() cuts off what was written before logStart, and a test with
// several cases moves logStart on before each.
class ZipLimitTest : public ZipTest {
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        if (!logger.started())
            logger.start(true);
        KRN::Test::writeFile(path("x/pack/old.txt"), "installed");
        logStart = KRN::Test::readFile(logger.path()).size();
    }
    std::string newLog() const { return KRN::Test::readFile(logger.path()).substr(logStart); }

    size_t logStart = 0;
};

} // namespace

// Bytes are what the entries claim together, folder entries count as
// entries, and an archive exactly at a limit is taken.
TEST_F(ZipLimitTest, AnArchivePastItsLimitsIsRefusedWholeAndReported)
{
    // The first number limits the bytes, the second the entries, as the expected messages show.
    const File::UnzipLimits limits{10, 3};
    struct Case {
        const char* what;
        Entries entries;
        const char* report; // null: taken
    };
    // The first case holds 5 + 5 = 10 bytes in three entries, "d/" included, and is taken. The
    // second has 5 + 6 = 11 bytes. The third is four entries with no bytes at all, and in the
    // fourth the archive's own "pack/" makes the count four.
    const std::vector<Case> cases = {
        {"at both limits", {{"a.txt", "12345"}, {"d/", ""}, {"d/b.txt", "67890"}}, nullptr},
        {"one byte more", {{"a.txt", "12345"}, {"b.txt", "678901"}}, "unpacks to more than 10 bytes"},
        {"one entry more", {{"a/", ""}, {"a/b/", ""}, {"a/b/c/", ""}, {"x.txt", ""}}, "holds 4 entries, more than 3"},
        {"own top folder counts", {{"pack/", ""}, {"pack/a", "1"}, {"pack/b", "2"}, {"pack/c", "3"}},
         "holds 4 entries, more than 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRN::Test::removeTree(path("x"));
        KRN::Test::writeFile(path("x/pack/old.txt"), "installed");
        writeArchive(path("pack.zip"), c.entries);
        // Without a new mark the refusal logged for one case would satisfy the search of the next.
        logStart = KRN::Test::readFile(logger.path()).size();
        EXPECT_EQ(File::unZip(path("pack.zip").c_str(), path("x").c_str(), limits), c.report == nullptr);
        if (!c.report) {
            EXPECT_EQ(KRN::Test::readFile(path("x/pack/d/b.txt")), "67890");
            EXPECT_FALSE(fs::exists(path("x/pack/old.txt")));
            EXPECT_EQ(newLog().find("is refused"), std::string::npos) << newLog();
            continue;
        }
        expectOnlyInstalled(path("x"));
        EXPECT_NE(newLog().find("Archive '" + path("pack.zip") + "' is refused: it " + c.report), std::string::npos)
            << newLog();
    }
}

// The real limits, crossed cheaply.
TEST_F(ZipLimitTest, ABombPastTheRealLimitsIsRefused)
{
    const std::string zeros(16 << 20, '\0');
    // 268435456 bytes are 16 pieces of 16 MiB, so this writes 17 entries that claim 272 MiB. At
    // about a two-hundredth they take some 1.4 MB on disk, below the 2 MiB checked next.
    writeRepeatedArchive(path("pack.zip"), File::MaxUnpackedBytes / zeros.size() + 1, zeros);
    ASSERT_LT(fs::file_size(path("pack.zip")), 2u << 20); // a small download
    EXPECT_FALSE(File::unZip(path("pack.zip").c_str(), path("x").c_str()));
    expectOnlyInstalled(path("x"));
    EXPECT_NE(newLog().find("unpacks to more than 268435456 bytes"), std::string::npos) << newLog();

    // The entries are empty, so the byte total is 0 and only the count of 8193 can cause the
    // refusal.
    writeRepeatedArchive(path("pack.zip"), File::MaxArchiveEntries + 1, "");
    EXPECT_FALSE(File::unZip(path("pack.zip").c_str(), path("x").c_str()));
    expectOnlyInstalled(path("x"));
    EXPECT_NE(newLog().find("holds 8193 entries, more than 8192"), std::string::npos) << newLog();
}
