// The save-data writer and reader: whole files only, damaged files kept aside
// and their backup copies read.
#include "gameflow/SaveFiles.h"

#include "common/NoticeRecorder.h"
#include "common/TestSupport.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <string>

using namespace KRN;
namespace fs = std::filesystem;

namespace {

class SaveFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = KRN::Test::makeTempDir("savefiles");
        // The reader looks for a backup copy in a folder "backup" beside the save file, so each
        // test needs one.
        fs::create_directory(dir + "/backup");
        logger.start(true);
    }
    void TearDown() override { logger.stop(); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    static std::string log() { return KRN::Test::readFile(logger.path()); }
    // The mark serves as the number of notices recorded so far.
    size_t notifications() const { return notices.mark(); }

    std::string dir;

    // As a member it is constructed before SetUp runs, so it also covers everything the test body
    // does.
    KRN::Test::NoticeRecorder notices;
};

// The two texts differ only in the node's name, so the name found in a loaded document tells which
// file was read.
const char* Good = "<root><node name=\"a\" /></root>";
const char* GoodBackup = "<root><node name=\"fromBackup\" /></root>";

// Gives an empty string when the root, the node or the attribute is absent, so a document that
// read nothing can be passed as well.
std::string firstNodeName(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.FirstChildElement();
    const TiXmlElement* node = root ? root->FirstChildElement("node") : nullptr;
    const char* name = node ? node->Attribute("name") : nullptr;
    return name ? name : "";
}

} // namespace

TEST_F(SaveFilesTest, AWholeFileIsReadAndAMissingOneIsQuietlyMissing)
{
    KRN::Test::writeFile(path("user.uo.xml"), Good);
    TiXmlDocument document;
    EXPECT_EQ(SaveFiles::load(document, path("user.uo.xml").c_str()), SaveFiles::Read::Loaded);
    EXPECT_EQ(firstNodeName(document), "a");

    KRN::Test::writeFile(path("backup/user.gone.xml"), GoodBackup);
    TiXmlDocument missing;
    EXPECT_EQ(SaveFiles::load(missing, path("user.gone.xml").c_str()), SaveFiles::Read::Missing)
        << "a missing file is normal: its backup is not read";
    EXPECT_EQ(notifications(), 0u);
    EXPECT_EQ(log().find("damaged"), std::string::npos);
}

// Every way a file can be broken: cut off, empty, only a declaration, not XML.
class DamagedSaveFile : public SaveFilesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedSaveFile, IsKeptAsideReportedAndItsBackupIsRead)
{
    const std::string file = path("user.alpha.sync.xml");
    KRN::Test::writeFile(file, GetParam());
    KRN::Test::writeFile(path("backup/user.alpha.sync.xml"), GoodBackup);

    TiXmlDocument document;
    ASSERT_EQ(SaveFiles::load(document, file.c_str()), SaveFiles::Read::FromBackup);
    EXPECT_EQ(firstNodeName(document), "fromBackup");
    // TinyXML keeps a document's file name as its value and saves there by default. If the
    // backup's path stayed in it, a later save would overwrite the backup.
    EXPECT_EQ(document.ValueStr(), file) << "saving the document writes the file, not the backup";
    EXPECT_FALSE(fs::exists(file));
    // None of the parameters contains a null character, so comparing with the C string covers
    // every byte.
    EXPECT_EQ(KRN::Test::readFile(file + ".damaged"), GetParam()) << "the damaged bytes are kept";
    EXPECT_EQ(KRN::Test::readFile(path("backup/user.alpha.sync.xml")), GoodBackup);
    EXPECT_NE(log().find("Save file '" + file + "' is damaged; it is kept as '" + file + ".damaged'"),
              std::string::npos)
        << log();
    // An assertion that ends the test, because the next line reads element 0.
    ASSERT_EQ(notifications(), 1u);
    EXPECT_EQ(notices.notices()[0].level, WarnLevel::Error);

    // Damaged again: the first kept copy stays, the second gets the next number.
    KRN::Test::writeFile(file, GetParam());
    TiXmlDocument again;
    EXPECT_EQ(SaveFiles::load(again, file.c_str()), SaveFiles::Read::FromBackup);
    EXPECT_TRUE(fs::exists(file + ".damaged"));
    // Numbering starts at 2: ".damaged" comes first, then ".damaged.2".
    EXPECT_TRUE(fs::exists(file + ".damaged.2"));
}

// The empty text and the lone declaration contain no broken markup, but they have no root element
// and count as damaged too.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSaveFile,
                         ::testing::Values("<root><node name=\"a\" position=\"1 ", "",
                                           "<?xml version=\"1.0\" ?>\n", "\x01\x02 not xml"));

TEST_F(SaveFilesTest, ADamagedFileWithoutAUsableBackupReadsNothing)
{
    const std::string file = path("user.scores.xml");
    KRN::Test::writeFile(file, "<root><board");
    TiXmlDocument document;
    EXPECT_EQ(SaveFiles::load(document, file.c_str()), SaveFiles::Read::Damaged);
    EXPECT_EQ(document.FirstChildElement(), nullptr);
    EXPECT_TRUE(fs::exists(file + ".damaged"));

    // A damaged backup is reported and left where it is.
    KRN::Test::writeFile(file, "<root><board");
    KRN::Test::writeFile(path("backup/user.scores.xml"), "<root");
    TiXmlDocument again;
    EXPECT_EQ(SaveFiles::load(again, file.c_str()), SaveFiles::Read::Damaged);
    EXPECT_EQ(KRN::Test::readFile(path("backup/user.scores.xml")), "<root");
    EXPECT_NE(log().find("backup copy '" + path("backup/user.scores.xml") + "' is damaged too"), std::string::npos);
    // One notice comes from the first load and two from the second, for the file and for its
    // backup.
    EXPECT_EQ(notifications(), 3u);
}

// A file past the size limit (here 3 GiB, more than the reader's lengths
// hold) is never read into memory: it is kept aside as a damaged one and its
// backup read; it is not copied either. The file is sparse: it takes no room.
TEST_F(SaveFilesTest, AFileLargerThanTheLimitIsKeptAsideUnreadAndNotCopied)
{
    const std::string file = path("user.uo.xml");
    KRN::Test::writeFile(file, Good);
    // 3ull << 30 is 3221225472, above the 2147483647 a signed 32-bit length can hold. The suffix
    // is needed because the shift would overflow a plain int.
    fs::resize_file(file, 3ull << 30);
    KRN::Test::writeFile(path("backup/user.uo.xml"), GoodBackup);
    EXPECT_FALSE(SaveFiles::withinSizeLimit(file.c_str()));
    // The destination is the first argument and the source the second.
    EXPECT_FALSE(SaveFiles::copy(path("copy.xml").c_str(), file.c_str()));
    EXPECT_FALSE(fs::exists(path("copy.xml")));

    TiXmlDocument document;
    EXPECT_EQ(SaveFiles::load(document, file.c_str()), SaveFiles::Read::FromBackup);
    EXPECT_EQ(firstNodeName(document), "fromBackup");
    // The kept file has its full length, so it was set aside whole and not cut to the limit.
    EXPECT_EQ(fs::file_size(file + ".damaged"), 3ull << 30);
    EXPECT_NE(log().find("Save file '" + file + "' is larger than 67108864 bytes; it is not read"), std::string::npos)
        << log();
    fs::remove(file + ".damaged");

    // The limit is inclusive: per the log line above it is 67108864 bytes (64 MiB), so that size
    // passes and 67108865 does not.
    fs::resize_file(path("backup/user.uo.xml"), SaveFiles::MaxFileBytes);
    EXPECT_TRUE(SaveFiles::withinSizeLimit(path("backup/user.uo.xml").c_str())) << "the limit itself is allowed";
    fs::resize_file(path("backup/user.uo.xml"), SaveFiles::MaxFileBytes + 1);
    EXPECT_FALSE(SaveFiles::withinSizeLimit(path("backup/user.uo.xml").c_str()));
    // A missing file gives false as well, so false alone does not mean that a file is too large.
    EXPECT_FALSE(SaveFiles::withinSizeLimit(path("none.xml").c_str()));
}

TEST_F(SaveFilesTest, SavingWritesTheDocumentOrKeepsTheOldFileAndSaysSo)
{
    TiXmlDocument document;
    // LinkEndChild returns the linked child, so the chain builds a node inside the root. The
    // document owns both elements and frees them.
    document.LinkEndChild(new TiXmlElement("root"))->LinkEndChild(new TiXmlElement("node"));
    ASSERT_TRUE(SaveFiles::save(document, path("user.uo.xml").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("user.uo.xml")), "<root>\n\t<node />\n</root>\n");

    // The temporary file's place is taken: the write fails, the old file stays.
    fs::create_directory(File::atomicTempPath(path("user.uo.xml").c_str()));
    // The document has to differ from the file on disk; otherwise an unwanted write would go
    // unnoticed below.
    document.FirstChildElement()->LinkEndChild(new TiXmlElement("more"));
    EXPECT_FALSE(SaveFiles::save(document, path("user.uo.xml").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("user.uo.xml")), "<root>\n\t<node />\n</root>\n");
    EXPECT_NE(log().find("Cannot write save file '" + path("user.uo.xml") + "'; the earlier file is kept"),
              std::string::npos);
}

TEST_F(SaveFilesTest, BackupPathsAndCopies)
{
    EXPECT_EQ(SaveFiles::backupPath("/a/sync/master/user.uo.xml"), "/a/sync/master/backup/user.uo.xml");
    KRN::Test::writeFile(path("user.uo.xml"), Good);
    // The old content is longer than the new one, so a copy that overwrites without truncating
    // would leave a tail behind.
    KRN::Test::writeFile(path("backup/user.uo.xml"), "older and longer content than the new one");
    ASSERT_TRUE(SaveFiles::copy(path("backup/user.uo.xml").c_str(), path("user.uo.xml").c_str()));
    EXPECT_EQ(KRN::Test::readFile(path("backup/user.uo.xml")), Good);
    // Without a source the copy fails before it creates anything at the destination.
    EXPECT_FALSE(SaveFiles::copy(path("backup/x").c_str(), path("missing").c_str()));
    EXPECT_FALSE(fs::exists(path("backup/x")));
}
