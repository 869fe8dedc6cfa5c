// Workshop publishing and synchronisation over the fake store.
#include "networking/NetworkingFixture.h"

#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "gameflow/PackageManager.h"
#include "networking/UgcPublisher.h"
#include "networking/UgcSubscriptionManager.h"
#include "platform/os/File.h"
#include "platform/os/System.h"

#include <gmock/gmock.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <set>

using namespace KRN;
using namespace KRN::Test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

// Starts the client before each test and scripts the fake store's answers for it. An answer
// arrives in an update(), and handling it may issue the next call, so a sync moves on by one stage
// a round: the list, then the item details, then the download. The tests count rounds to know
// which stage has been reached. Loops over cases call TearDown and SetUp by hand to get a new
// root, client and fake.
class WorkshopTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        startClient();
        // The start leaves Init and RequestCurrentStats in the list; without them a test can name
        // the whole list of calls it expects.
        fake->calls.clear();
        // Publishing uploads this picture next to the archive; the first-publish test finds its
        // bytes again in the remote files.
        writeFile(m_root + "/data/Tarnvale/textures/interface/workshopPreview.jpg", "JPEG");
    }

    // Ends in a separator, as names are appended to it directly.
    std::string packages() const { return System::packagePath().c_str(); }

    // A folder in the per-user "packages/" with an "info.xml" of these
    // attributes and a level file, loaded by the package manager.
    Package* userPackage(const std::string& name, const std::string& attributes, const std::string& level = "v1")
    {
        writeFile(packages() + name + "/info.xml", "<root " + attributes + "/>");
        writeFile(packages() + name + "/levels/level.txt", level);
        return the<PackageManager>()->load(FixedSymbolize(name.c_str()));
    }

    // The bytes of a zip archive of a package folder "name" holding the info
    // text and a level file.
    std::string archive(const std::string& name, const std::string& info, const std::string& level)
    {
        const std::string folder = makeTempDir("zipsource") + "/" + name;
        writeFile(folder + "/info.xml", info);
        writeFile(folder + "/levels/level.txt", level);
        const std::string zip = m_root + "/made.zip";
        EXPECT_TRUE(File::createZip(zip.c_str(), folder.c_str()));
        std::string bytes = readFile(zip);
        // The bytes are held in memory by now; a file left here would show up in tree().
        File::remove(zip.c_str());
        return bytes;
    }

    // The subscribed list names the ids; the published list is empty.
    void subscribed(std::vector<uint64_t> ids, int laterRounds = 0)
    {
        FakeStore::Scripted list;
        list.payload.publishedFileIds = std::move(ids);
        list.laterRounds = laterRounds;
        fake->script("EnumerateUserSubscribedFiles", list);
    }
    void published(std::vector<uint64_t> ids, int laterRounds = 0)
    {
        FakeStore::Scripted list;
        list.payload.publishedFileIds = std::move(ids);
        // 0 delivers the list with the first update after the request; 3 makes it the fourth,
        // which the reload test counts on to keep its two lists apart.
        list.laterRounds = laterRounds;
        fake->script("EnumerateUserPublishedFiles", list);
    }
    void details(uint64_t id, const std::string& fileName, const std::string& title, uint32_t updated,
                 store::ContentHandle file = 0)
    {
        FakeStore::Scripted d;
        d.payload.publishedFileId = id;
        d.payload.fileName = fileName;
        d.payload.title = title;
        d.payload.timeUpdated = updated;
        d.payload.file = file;
        fake->details[id] = d;
    }
    // The next download delivers this content under the handle.
    void download(store::ContentHandle file, const std::string& bytes, int32_t code = store::ResultOK)
    {
        // The content lies under its handle for the reads that follow; the scripted result
        // announces just the handle, the size and the code. A failing code can thus be combined
        // with content that is there.
        fake->content[file] = bytes;
        FakeStore::Scripted d;
        d.code = code;
        d.payload.file = file;
        d.payload.size = int32_t(bytes.size());
        fake->script("UGCDownload", d);
    }
    // 100000 seconds, almost 28 hours, ahead of now: newer than the folders a test has just
    // written, so the item counts as updated. The tests use the time 1000, shortly after the
    // epoch, for the opposite case.
    static uint32_t later() { return uint32_t(std::time(nullptr)) + 100000; }

    // The bytes of a package archive "name" of one entry more than an
    // archive may hold, all of them empty files.
    std::string crowdedArchive(const std::string& name)
    {
        const std::string zip = m_root + "/crowded.zip";
        int error = 0;
        zip_t* made = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(made, nullptr);
        // The function returns a value, so a fatal ASSERT cannot be used here; the check above
        // only records the failure, and this return keeps the null archive out of the loop.
        if (!made)
            return {};
        // The bound is included, which gives the one entry too many: with a limit of 8192 the loop
        // runs from 0 to 8192 and adds 8193.
        for (uint64_t i = 0; i <= File::MaxArchiveEntries; ++i) {
            // A buffer of length 0 makes an empty file. Once the entry is added, the archive owns
            // the source, so nothing is freed here.
            const zip_int64_t index = zip_file_add(made, (name + "/levels/e" + std::to_string(i)).c_str(),
                                                   zip_source_buffer(made, nullptr, 0, 0), ZIP_FL_ENC_RAW);
            // Stored: a deflater per entry costs more than the test.
            EXPECT_EQ(zip_set_file_compression(made, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
        }
        // libzip writes the archive out on closing, so the file can be read only after this.
        EXPECT_EQ(zip_close(made), 0);
        std::string bytes = readFile(zip);
        File::remove(zip.c_str());
        return bytes;
    }

    // Every file below the test's root with its content, the log aside.
    std::map<std::string, std::string> tree() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            if (entry.is_regular_file() && entry.path().filename() != "Korrin.log")
                files[entry.path().string()] = readFile(entry.path().string());
        return files;
    }
    bool notified(const std::string& text) const
    {
        // The level has to match as well: the same text sent as a milder notice does not count.
        for (const auto& n : notices.notices())
            if (n.text.find(text) != std::string::npos && n.level == WarnLevel::Error)
                return true;
        return false;
    }
    void rounds(int n)
    {
        for (int i = 0; i < n; ++i)
            update();
    }

    KRN::Test::NoticeRecorder notices;
};

// 2500 bytes go as 1024 + 1024 + 452. An empty file opens and closes its stream without a chunk
// and still succeeds, while a missing file or a stream that does not open makes the upload fail.
TEST_F(WorkshopTest, UploadsGoInChunksOfAtMost1024Bytes)
{
    const std::string data(2500, 'x');
    writeFile(m_root + "/big.bin", data);
    writeFile(m_root + "/empty.bin", "");
    UgcPublisher publisher;
    ASSERT_TRUE(publisher.uploadData("big.bin", (m_root + "/big.bin").c_str()));
    EXPECT_THAT(fake->calls, ElementsAre("FileWriteStreamOpen big.bin", "FileWriteStreamWriteChunk 1024",
                                         "FileWriteStreamWriteChunk 1024", "FileWriteStreamWriteChunk 452",
                                         "FileWriteStreamClose"));
    EXPECT_EQ(fake->remoteFiles["big.bin"], data);

    fake->calls.clear();
    ASSERT_TRUE(publisher.uploadData("empty.bin", (m_root + "/empty.bin").c_str()));
    EXPECT_THAT(fake->calls, ElementsAre("FileWriteStreamOpen empty.bin", "FileWriteStreamClose"));
    EXPECT_FALSE(publisher.uploadData("missing.bin", (m_root + "/missing.bin").c_str()));
    fake->streamOpens = false;
    EXPECT_FALSE(publisher.uploadData("big.bin", (m_root + "/big.bin").c_str()));
}

TEST_F(WorkshopTest, AFailedChunkCancelsTheStream)
{
    writeFile(m_root + "/big.bin", std::string(2500, 'x'));
    // Chunks count from 0, so the first 1024 bytes pass and the second chunk fails, at byte 1024.
    // The third is not tried, and the stream is cancelled instead of closed, which leaves no
    // remote file.
    fake->failChunk = 1;
    UgcPublisher publisher;
    EXPECT_FALSE(publisher.uploadData("big.bin", (m_root + "/big.bin").c_str()));
    EXPECT_THAT(fake->calls, ElementsAre("FileWriteStreamOpen big.bin", "FileWriteStreamWriteChunk 1024",
                                         "FileWriteStreamWriteChunk 1024", "FileWriteStreamCancel"));
    EXPECT_EQ(fake->remoteFiles.count("big.bin"), 0u);
    EXPECT_THAT(log(), HasSubstr("writing 'big.bin' failed at byte 1024"));
}

TEST_F(WorkshopTest, AFirstPublishStoresTheNewIdAndTheSecondUpdatesThatItem)
{
    // The system user's name makes the package editable, and it has no workshopId yet, so
    // publishing it creates a new item.
    Package* mine = userPackage("mine", "username=\"" + std::string(System::systemUsername().c_str()) +
                                            "\" friendlyName=\"My Title\" levels=\"a\"");
    ASSERT_TRUE(mine && mine->editable);
    ASSERT_TRUE(steam->publishPackage(mine));
    EXPECT_EQ(sent("SteamPublishingStarted"), 1);
    EXPECT_FALSE(File::exists((packages() + "mine.zip").c_str())); // the local archive went
    EXPECT_EQ(fake->remoteFiles["workshopPreview.jpg"], "JPEG");
    EXPECT_THAT(fake->callsStartingWith("FileShare"), ElementsAre("FileShare mine.zip"));

    // The uploaded archive unpacks to the package.
    writeFile(m_root + "/uploaded.zip", fake->remoteFiles["mine.zip"]);
    const std::string unpacked = makeTempDir("unpacked");
    ASSERT_TRUE(File::unZip((m_root + "/uploaded.zip").c_str(), unpacked.c_str()));
    // The unpacked folder bears the name of the archive file, "uploaded", although the package is
    // called "mine".
    EXPECT_EQ(readFile(unpacked + "/uploaded/levels/level.txt"), "v1");

    FakeStore::Scripted result;
    result.payload.publishedFileId = 77;
    fake->script("PublishWorkshopFile", result);
    // publishPackage has already uploaded the files and asked for the share. This round delivers
    // the share's answer, which sets off PublishWorkshopFile; the new id comes with the round
    // after it.
    update(); // shared
    EXPECT_THAT(fake->callsStartingWith("PublishWorkshopFile"),
                ElementsAre("PublishWorkshopFile mine.zip workshopPreview.jpg 480 'My Title' "
                            "'description needed here!' 0 null 0"));
    EXPECT_EQ(sent("SteamPublished"), 0);
    update(); // published
    // The id has to reach both the loaded package and its info.xml: the first steers the next
    // publish in this run, the second keeps the item known when the package is loaded again.
    EXPECT_EQ(mine->workshopId, 77u);
    EXPECT_THAT(readFile(packages() + "mine/info.xml"), HasSubstr("workshopId=\"77\""));
    EXPECT_EQ(sent("SteamPublished"), 1);
    EXPECT_THAT(fake->pages, ElementsAre("https://steamcommunity.com/sharedfiles/filedetails/?id=77"));

    fake->calls.clear();
    result.payload.publishedFileId = 77;
    fake->script("CommitPublishedFileUpdate", result);
    ASSERT_TRUE(steam->publishPackage(mine));
    // One round for the share, one for the commit. As the package now has the id 77, the share
    // leads to an update request and not to a second item.
    rounds(2);
    EXPECT_THAT(fake->callsStartingWith("PublishWorkshopFile"), IsEmpty());
    EXPECT_THAT(fake->callsStartingWith("CreatePublishedFileUpdateRequest"),
                ElementsAre("CreatePublishedFileUpdateRequest 77"));
    EXPECT_THAT(fake->callsStartingWith("UpdatePublishedFileFile"), ElementsAre("UpdatePublishedFileFile mine.zip"));
    EXPECT_THAT(fake->callsStartingWith("CommitPublishedFileUpdate"), ElementsAre("CommitPublishedFileUpdate 77"));
    EXPECT_EQ(sent("SteamPublished"), 2);
    EXPECT_EQ(sent("SteamPublishingStarted"), 2);
}

TEST_F(WorkshopTest, AFailedStepSendsNoPublishedEventAndIsReported)
{
    struct Case {
        const char* name;
        const char* call; // the scripted step that fails
        uint64_t workshopId;
        const char* report;
    };
    // With workshopId 0 the share leads to a new item, with 12 to an update of item 12. The last
    // case has no answer to script: it fails through updateFileResult, before a commit. The
    // numbers in the reports are the result codes, 2 for ResultFail and 15 for ResultAccessDenied.
    const Case cases[] = {
        {"share", "FileShare", 0, "sharing 'mine.zip' failed (2)"},
        {"publish", "PublishWorkshopFile", 0, "publishing package mine failed (2)"},
        {"update", "CommitPublishedFileUpdate", 12, "updating the item of package mine failed (15)"},
        {"update request", "", 12, "item 12 of package mine cannot be updated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Package* mine = userPackage("mine", "username=\"" + std::string(System::systemUsername().c_str()) + "\"");
        ASSERT_NE(mine, nullptr);
        mine->workshopId = c.workshopId;
        if (*c.call) {
            FakeStore::Scripted failure;
            failure.code = c.workshopId ? store::ResultAccessDenied : store::ResultFail;
            fake->script(c.call, failure);
        } else {
            fake->updateFileResult = false;
        }
        ASSERT_TRUE(steam->publishPackage(mine));
        // Two rounds carry a successful publish to its event, so after three a missing event is
        // not merely late.
        rounds(3);
        EXPECT_EQ(sent("SteamPublished"), 0);
        EXPECT_EQ(mine->workshopId, c.workshopId);
        EXPECT_THAT(log(), HasSubstr(c.report));
        EXPECT_TRUE(notified(c.report));
        EXPECT_THAT(fake->pages, IsEmpty());
    }
}

TEST_F(WorkshopTest, ANewerLocalFolderSettlesWithoutADownload)
{
    userPackage("fresh", "username=\"someoneElse\" steamId=\"99\"");
    subscribed({5});
    // An update time of 1000 lies far before the folder just written, so the details alone settle
    // the item, though handle 55 could be asked for.
    details(5, "fresh.zip", "Fresh", 1000, 55);
    ASSERT_TRUE(steam->syncSubscribedPackages());
    update(); // lists
    EXPECT_TRUE(steam->subscriptions()->isPending(5));
    update(); // details
    EXPECT_FALSE(steam->subscriptions()->isPending(5));
    EXPECT_THAT(fake->callsStartingWith("UGCDownload"), IsEmpty());
    EXPECT_EQ(readFile(packages() + "fresh/levels/level.txt"), "v1");
}

TEST_F(WorkshopTest, ThePlayersOwnPackageOnlyGetsItsTitle)
{
    // The steamId 7 equals the lower 32 bits of the fake player's id, 0x0110000100000007, and the
    // package loads as editable.
    Package* own = userPackage("own", "username=\"me\" steamId=\"7\" friendlyName=\"Old\"");
    ASSERT_TRUE(own && own->editable);
    const auto before = tree();
    published({8});
    details(8, "own.zip", "New title", later(), 88);
    // The item is newer and its content is ready, so a client that ignored the ownership would
    // install v2. The title expected below comes from the details; the archive says "Other".
    download(88, archive("own", "<root friendlyName=\"Other\"/>", "v2"));
    steam->syncSubscribedPackages();
    rounds(3);
    EXPECT_STREQ(own->friendlyName.c_str(), "New title");
    EXPECT_THAT(fake->callsStartingWith("UGCDownload"), IsEmpty());
    EXPECT_EQ(readFile(packages() + "own/levels/level.txt"), "v1");
    EXPECT_FALSE(steam->subscriptions()->isPending(8));
}

TEST_F(WorkshopTest, TheLastPendingItemOfEachListReloadsThePackages)
{
    PackageManager* packageManager = the<PackageManager>();
    userPackage("one", "username=\"x\" steamId=\"99\"");
    userPackage("two", "username=\"x\" steamId=\"99\"");
    subscribed({1, 2});
    published({3}, 3); // three rounds after the subscribed list
    details(1, "one.zip", "One", 1000);
    details(2, "two.zip", "Two", later(), 22);
    // Item 3 names the same folder as item 1 and is just as old, so it settles with its details
    // and needs no download.
    details(3, "one.zip", "One", 1000);
    download(22, archive("two", "<root username=\"x\" steamId=\"99\"/>", "v2"));
    steam->syncSubscribedPackages();

    update(); // the subscribed list
    // Written to disk but not loaded, the folder serves as a probe: the package manager knows
    // "late1" only after a reload. "late2" does the same for the second list.
    writeFile(packages() + "late1/info.xml", "<root username=\"x\"/>");
    update(); // item 1 settles; item 2 waits for its download
    EXPECT_EQ(packageManager->package(FixedSymbolize("late1")), nullptr);
    update(); // item 2 settles: the last of its list
    EXPECT_NE(packageManager->package(FixedSymbolize("late1")), nullptr);
    EXPECT_EQ(readFile(packages() + "two/levels/level.txt"), "v2");
    writeFile(packages() + "late2/info.xml", "<root username=\"x\"/>");
    update(); // the published list
    EXPECT_TRUE(steam->subscriptions()->isPending(3));
    EXPECT_EQ(packageManager->package(FixedSymbolize("late2")), nullptr);
    update(); // item 3 settles: reloaded again
    EXPECT_NE(packageManager->package(FixedSymbolize("late2")), nullptr);
    EXPECT_EQ(steam->subscriptions()->numPending(), 0u);
}

TEST_F(WorkshopTest, ADownloadOfAKnownPackageReplacesItAndErasesItsProgress)
{
    Package* shared = userPackage("shared", "username=\"x\" steamId=\"99\" workshopId=\"5\" friendlyName=\"Old\"");
    // The package must not be editable, because an editable one keeps its files and takes over
    // just the title.
    ASSERT_TRUE(shared && !shared->editable);
    const std::string progress = std::string(shared->syncFolder.c_str()) + "user.scores.xml";
    writeFile(progress, "<root/>");
    subscribed({5});
    details(5, "shared.zip", "Shared v2", later(), 55);
    // The archive still carries the friendlyName "Old", so the "Shared v2" expected in info.xml
    // has to be written from the item's details after unpacking.
    download(55, archive("shared", "<root username=\"x\" steamId=\"99\" workshopId=\"5\" friendlyName=\"Old\"/>", "v2"));
    steam->syncSubscribedPackages();
    // The list, the details, then the download, which is read, unpacked and installed within the
    // third round.
    rounds(3);
    EXPECT_THAT(fake->callsStartingWith("UGCRead"), ElementsAre(HasSubstr("UGCRead 55 ")));
    EXPECT_EQ(readFile(packages() + "shared/levels/level.txt"), "v2");
    EXPECT_THAT(readFile(packages() + "shared/info.xml"), HasSubstr("friendlyName=\"Shared v2\""));
    EXPECT_FALSE(File::exists(progress.c_str()));
    EXPECT_FALSE(File::exists((packages() + "shared.zip").c_str()));
    // Nothing of the unpacking is left beside the packages.
    std::vector<std::string> folders;
    File::listFolders(folders, packages().c_str());
    for (const std::string& f : folders)
        EXPECT_TRUE(f == "shared" || f == "." || f == "..") << f;
}

TEST_F(WorkshopTest, RefusedItemsWriteNothingAndAreReported)
{
    // Two names are taken: "mine" by an editable package and "other" by item 9, whereas the ids
    // below run from 100 to 107. Both file names are well formed, so these two are refused for
    // what is installed and not for their spelling.
    userPackage("mine", "username=\"" + std::string(System::systemUsername().c_str()) + "\"");
    userPackage("other", "username=\"x\" steamId=\"99\" workshopId=\"9\"");
    const std::vector<std::string> names = {"../a.zip", "/abs/a.zip", "a/b.zip", "a.z", ".zip", "..zip",
                                            "mine.zip", "other.zip"};
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < names.size(); ++i) {
        ids.push_back(100 + i);
        // Item 100 gets handle 500, item 101 gets 501 and so on. Each is newer than the local
        // files and has content ready, so the refusal alone keeps it from being downloaded.
        details(100 + i, names[i], "Hostile", later(), 500 + i);
        download(500 + i, archive("a", "<root/>", "evil"));
    }
    // Taken after the archives are made and before the sync, so that a difference can come only
    // from the sync.
    const auto before = tree();
    subscribed(ids);
    steam->syncSubscribedPackages();
    // One round more than an installation takes, so a download started by mistake would have shown
    // up.
    rounds(4);
    EXPECT_THAT(fake->callsStartingWith("UGCDownload"), IsEmpty());
    EXPECT_EQ(steam->subscriptions()->numPending(), 0u);
    EXPECT_EQ(tree(), before);
    // tree() sees just the test's root, so the absolute name needs a look of its own.
    EXPECT_FALSE(File::exists("/abs/a"));
    for (const char* report : {"its file name '../a.zip' is refused", "its file name '/abs/a.zip' is refused",
                               "its file name 'a/b.zip' is refused", "its file name 'a.z' is refused",
                               "('mine.zip') is not installed: an editable package bears that name",
                               "('other.zip') is not installed: the package of another workshop item"}) {
        EXPECT_TRUE(notified(report)) << report;
        EXPECT_THAT(log(), HasSubstr(report));
    }
}

TEST_F(WorkshopTest, ADownloadThatFailsKeepsTheInstalledCopyAndSettles)
{
    struct Case {
        const char* name;
        int32_t code;
        std::string bytes; // empty: a zip with a malformed "info.xml"
        const char* report;
        const char* logged = ""; // besides the report
    };
    // The table is built while the root of the first SetUp still exists, since crowdedArchive
    // writes its zip there; the bytes are held in the case and outlast the TearDown in the loop.
    // That archive has 8192 + 1 entries.
    const Case cases[] = {
        {"download result", store::ResultTimeout, "whatever", "the download failed (16)"},
        {"not a zip", store::ResultOK, "this is no archive", "could not be unpacked"},
        {"malformed info", store::ResultOK, "", "its info.xml is malformed; the package is skipped"},
        {"too many entries", store::ResultOK, crowdedArchive("shared"), "could not be unpacked",
         "is refused: it holds 8193 entries, more than 8192"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Package* shared = userPackage("shared", "username=\"x\" steamId=\"99\"");
        const std::string progress = std::string(shared->syncFolder.c_str()) + "user.scores.xml";
        writeFile(progress, "<root/>");
        subscribed({5});
        details(5, "shared.zip", "Shared v2", later(), 55);
        // The archive is made inside the loop because it needs the root of the current SetUp. Its
        // info.xml breaks off within an attribute, so it unpacks well and fails only when it is
        // parsed.
        download(55, c.bytes.empty() ? archive("shared", "<root username=", "v2") : c.bytes, c.code);
        steam->syncSubscribedPackages();
        rounds(3);
        EXPECT_EQ(steam->subscriptions()->numPending(), 0u);
        // The old level and the progress must both survive: progress is erased when a new version
        // replaces the package, and here none does.
        EXPECT_EQ(readFile(packages() + "shared/levels/level.txt"), "v1");
        EXPECT_TRUE(File::exists(progress.c_str()));
        EXPECT_TRUE(notified(c.report)) << c.report;
        EXPECT_THAT(log(), HasSubstr(c.logged));
        // The downloaded archive is gone after a failure too, just as after an installation.
        EXPECT_FALSE(File::exists((packages() + "shared.zip").c_str()));
    }
}

} // namespace
