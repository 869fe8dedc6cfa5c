/*
 * Checks how XmlUtils saves, loads and parses TinyXML documents, down to exact file bytes and log
 * lines. Inputs come from temporary folders, fixtures or built strings, go through one of two load
 * paths, and are judged by the return value, the document's error and the log. Malformed or too
 * deeply nested input ends the process through loadDocument, while loadDocumentFromSaveData
 * returns false. The tests that read the log share one global logger and its file, so they start
 * it first and search for their own path.
 */
#include "common/TestSupport.h"
#include "platform/os/Logger.h"
#include "utils/XmlUtils.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace KRN;

namespace {

// Returns the whole log file, including what earlier tests wrote, so callers search for text
// holding a path of their own. The first call also starts the logger, which is why some tests call
// it and drop the result.
std::string logText()
{
    if (!logger.started())
        logger.start(true);
    return KRN::Test::readFile(logger.path());
}

// Prints into memory, not to disk, so two documents can be compared by content. TiXmlPrinter
// indents with spaces by default, so this text is not the tabbed text of a saved file.
std::string printed(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

} // namespace

TEST(XmlUtils, SavesWithTabsAndLoadsBackTheSameDocument)
{
    std::string path = KRN::Test::makeTempDir("xml-roundtrip") + "/scene.xml";
    TiXmlDocument document(path.c_str());
    // LinkEndChild hands ownership to the parent, so the document deletes the whole tree and
    // nothing here is freed by hand.
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    auto* node = new TiXmlElement("node");
    node->SetAttribute("name", "bird");
    root->LinkEndChild(node);
    auto* component = new TiXmlElement("Spatial2d");
    component->SetAttribute("size", "1.5 2.0");
    node->LinkEndChild(component);
    root->LinkEndChild(new TiXmlElement("node"));

    ASSERT_TRUE(XmlUtils::saveDocument(document));
    // The whole file is compared: one tab per level, a space before "/>", and a newline after the
    // last tag.
    EXPECT_EQ(KRN::Test::readFile(path), "<root>\n"
                                    "\t<node name=\"bird\">\n"
                                    "\t\t<Spatial2d size=\"1.5 2.0\" />\n"
                                    "\t</node>\n"
                                    "\t<node />\n"
                                    "</root>\n");

    // Created without a name on purpose: the load has to set the value to the path for the check
    // below to hold.
    TiXmlDocument loaded;
    ASSERT_TRUE(XmlUtils::loadDocument(loaded, path.c_str(), true));
    EXPECT_STREQ(loaded.Value(), path.c_str()) << "a loaded document saves back to its file";
    EXPECT_EQ(printed(loaded), printed(document));
    EXPECT_STREQ(loaded.RootElement()->Value(), "root");
}

TEST(XmlUtils, EmptyDocumentHasOnlyTheRootElement)
{
    std::string path = KRN::Test::makeTempDir("xml-empty") + "/empty.xml";
    ASSERT_TRUE(XmlUtils::createEmptyDocument(path.c_str()));
    EXPECT_EQ(KRN::Test::readFile(path), "<root />\n");
    TiXmlDocument loaded;
    ASSERT_TRUE(XmlUtils::loadDocument(loaded, path.c_str(), false));
    ASSERT_NE(loaded.RootElement(), nullptr);
    EXPECT_STREQ(loaded.RootElement()->Value(), "root");
    EXPECT_EQ(loaded.RootElement()->FirstChild(), nullptr);
}

TEST(XmlUtils, MissingFileIsLoggedOnlyWhenAsked)
{
    std::string folder = KRN::Test::makeTempDir("xml-missing");
    std::string quiet = folder + "/quiet.xml";
    std::string loud = folder + "/loud.xml";
    // Gets the logger running before the loads that may write to it.
    logText();
    TiXmlDocument document;
    // A missing file is not fatal on either load path. Both return false, and the last argument
    // decides only whether the skip is logged.
    EXPECT_FALSE(XmlUtils::loadDocument(document, quiet.c_str(), false));
    EXPECT_FALSE(XmlUtils::loadDocumentFromSaveData(document, loud.c_str(), true));
    std::string log = logText();
    EXPECT_EQ(log.find(quiet), std::string::npos);
    EXPECT_NE(log.find("skipping missing file '" + loud + "'\n"), std::string::npos) << log;
}

TEST(XmlUtils, MalformedSaveDataOnlyReportsFalse)
{
    std::string path = KRN::Test::makeTempDir("xml-bad-save") + "/user.progress.xml";
    // "level" is never closed, so the end tag of "root" meets the wrong open element.
    KRN::Test::writeFile(path, "<root>\n\t<level name=\"a\">\n</root>\n");
    TiXmlDocument document;
    EXPECT_FALSE(XmlUtils::loadDocumentFromSaveData(document, path.c_str(), true));
}

TEST(XmlUtils, MalformedDataFileIsFatalWithRowAndColumn)
{
    // Forked without exec, so the dying child logs into this process's log file.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string path = KRN::Test::makeTempDir("xml-bad-data") + "/level.objects.xml";
    KRN::Test::writeFile(path, "<root>\n\t<node name=\"a\">\n</root>\n");
    // The logger must already run before the fork, so that the child inherits it started and both
    // processes use the same path.
    logText();
    TiXmlDocument document;
    // The empty pattern accepts whatever the child prints to stderr. The message itself is checked
    // in the log afterwards, and the parent's document stays untouched because the load ran in the
    // child.
    EXPECT_DEATH(XmlUtils::loadDocument(document, path.c_str(), true), "");
    std::string log = logText();
    EXPECT_NE(log.find("\nFATAL ERROR: "), std::string::npos) << log;
    // TinyXML's own wording is left open. The position is then searched from this match onward:
    // "<root>" is row 1, the node row 2, and the end tag that does not match starts row 3 at
    // column 1.
    std::string expected = "Error parsing file '" + path + "':\nTinyXML error '";
    size_t at = log.find(expected);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("' at row 3, col 1!", at), std::string::npos) << log;
}

namespace {

std::string fixture(const char* name) { return KRN::Test::testDir() + "/utils/fixtures/" + name; }

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A depth of 3 gives "<a><a><a></a></a></a>", so the innermost element is empty and sits exactly
// at the given level.
std::string nested(int depth) { return repeat("<a>", depth) + repeat("</a>", depth); }

} // namespace

// The parser steps over a lead byte's declared length, past the end of the
// text, and went on parsing whatever lay behind the file's buffer: the file
// ends in such a byte. Its bytes and one terminating zero (as the file
// loader gives them) are placed right before a page that cannot be read, so
// a read past them stops the test. The file reads as an unclosed "root"
// whose text is U+FFFD, an error in the element's value.
TEST(XmlUtils, AFileEndingInALeadByteIsReadWithinItsBuffer)
{
    const std::string bytes = KRN::Test::readFile(fixture("ends-in-lead-byte.xml"));
    // Guards the fixture: a newline added at its end would make the test prove nothing. The cast
    // is needed because a signed char would hold 0xce as a negative number. This byte announces a
    // two-byte sequence whose second byte is absent.
    ASSERT_EQ(static_cast<unsigned char>(bytes.back()), 0xce);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Being smaller than a page leaves room for the terminating zero in the readable page.
    ASSERT_LT(bytes.size(), page);
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    // With a 4096-byte page and 20 bytes of text, the text starts at offset 4075 and its zero
    // lands on 4095, the last readable byte.
    char* text = static_cast<char*>(pages) + page - bytes.size() - 1;
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';

    TiXmlDocument parsed;
    EXPECT_FALSE(XmlUtils::parseText(parsed, text, bytes.size()));
    EXPECT_EQ(parsed.ErrorId(), TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE) << parsed.ErrorDesc();
    munmap(pages, 2 * page);

    // The same bytes through the file loader must end in the same error as the direct parse.
    TiXmlDocument document;
    EXPECT_FALSE(XmlUtils::loadDocumentFromSaveData(document, fixture("ends-in-lead-byte.xml").c_str(), false));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE) << document.ErrorDesc();
}

// Bytes that are not UTF-8 (Latin-1 letters) read as U+FFFD, without taking
// the characters after them along; what is saved reads back and saving it
// again changes nothing.
TEST(XmlUtils, BytesThatAreNotUtf8ReadAndSaveAsReplacementCharacters)
{
    TiXmlDocument document;
    ASSERT_TRUE(XmlUtils::loadDocumentFromSaveData(document, fixture("latin1-values.xml").c_str(), false));
    const TiXmlElement* root = document.RootElement();
    EXPECT_STREQ(root->FirstChildElement("player")->Attribute("value"), "Jos\xef\xbf\xbd");
    // 0xeb announces three bytes, so a reader trusting it would swallow the two characters behind
    // it. Only the bad byte may be replaced.
    EXPECT_STREQ(root->FirstChildElement("team")->Attribute("value"), "Zo\xef\xbf\xbd & Max");

    const std::string path = KRN::Test::makeTempDir("xml-utf8") + "/Options.xml";
    TiXmlDocument written(path.c_str());
    auto* options = new TiXmlElement("root");
    written.LinkEndChild(options);
    auto* player = new TiXmlElement("player");
    // The raw Latin-1 byte goes into the element, and the replacement is expected in the saved
    // file.
    player->SetAttribute("value", "Jos\xe9");
    options->LinkEndChild(player);
    auto* team = new TiXmlElement("team");
    team->SetAttribute("value", "Zo\xeb & Max");
    options->LinkEndChild(team);
    ASSERT_TRUE(XmlUtils::saveDocument(written));
    const std::string saved = KRN::Test::readFile(path);
    EXPECT_EQ(saved, "<root>\n\t<player value=\"Jos\xef\xbf\xbd\" />\n\t<team value=\"Zo\xef\xbf\xbd &amp; Max\" />\n</root>\n");

    TiXmlDocument reread;
    ASSERT_TRUE(XmlUtils::loadDocumentFromSaveData(reread, path.c_str(), false));
    EXPECT_STREQ(reread.RootElement()->FirstChildElement("team")->Attribute("value"), "Zo\xef\xbf\xbd & Max");
    // The load named the document after its path, so this overwrites the same file. U+FFFD is
    // itself valid UTF-8, which leaves nothing to replace the second time.
    ASSERT_TRUE(XmlUtils::saveDocument(reread));
    EXPECT_EQ(KRN::Test::readFile(path), saved);
}

TEST(XmlUtils, ValidUtf8KeepsSequencesAndReplacesEachBadByte)
{
    // A bad byte is replaced alone and reading resumes at the next one, so the two bytes of a
    // cut-off three-byte sequence give two replacements. The last case is built with a length
    // because a plain literal would stop at its zero byte, which must pass through.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa6", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa6"},
        {"a\xe9z", "a\xef\xbf\xbdz"},                         // Latin-1
        {"\xc3", "\xef\xbf\xbd"},                             // cut short at the end
        {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},             // cut short: each byte
        {"\xc1\x81", "\xef\xbf\xbd\xef\xbf\xbd"},             // overlong
        {"\xe0\x80\xaf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // past U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlUtils::validUtf8(c.in.data(), c.in.size()), c.out) << c.in;
}

// The parser recurses once per level: a file nested 200,000 deep would
// exhaust the stack. Deeper than the limit is refused before parsing (for
// the game's own data, fatally); the limit itself reads.
TEST(XmlUtils, ElementsNestedDeeperThanTheLimitAreRefused)
{
    const std::string folder = KRN::Test::makeTempDir("xml-deep");
    logText();
    // One level past the limit checks the boundary, and 200,000 checks that the refusal comes
    // before any recursion.
    for (int depth : {XmlUtils::MaxDepth + 1, 200000}) {
        const std::string path = folder + "/deep" + std::to_string(depth) + ".xml";
        KRN::Test::writeFile(path, nested(depth));
        TiXmlDocument document;
        EXPECT_FALSE(XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false)) << depth;
        EXPECT_TRUE(document.Error()) << depth;
        // Logged although the last argument is false, which silences only the missing-file
        // message.
        EXPECT_NE(logText().find("XML file '" + path + "' nests elements deeper than 256 levels; it is not read"),
                  std::string::npos);
    }
    const std::string limit = folder + "/limit.xml";
    KRN::Test::writeFile(limit, nested(XmlUtils::MaxDepth));
    TiXmlDocument document;
    EXPECT_TRUE(XmlUtils::loadDocument(document, limit.c_str(), false));

    GTEST_FLAG_SET(death_test_style, "fast");
    KRN::Test::writeFile(limit, nested(XmlUtils::MaxDepth + 1));
    // The pattern is matched against the child's stderr, so the fatal text has to appear there.
    // Passing false does not make the load any less fatal.
    EXPECT_DEATH(XmlUtils::loadDocument(document, limit.c_str(), false), "nest deeper than 256 levels");
}

// How deep a text nests is counted as the parser will take it apart: markup
// that is not an element does not count, and a quoted "/>" or "</a>" does not
// close anything.
TEST(XmlUtils, NestingIsCountedAsTheParserReadsTheMarkup)
{
    const int over = XmlUtils::MaxDepth + 1;
    // The accepted cases would pass the limit if counted naively: 300 repeats with four "<a>" each
    // make 1200. The refused ones would seem shallow if quoted text closed elements. In the last,
    // 200 levels less 100 quoted end tags plus 57 more would give 157, while the real depth is
    // 257.
    const struct {
        const char* name;
        std::string text;
        bool refused;
    } cases[] = {
        {"many empty elements", "<r>" + repeat("<a b='1'/>", 1000) + "</r>", false},
        {"markup that is no element", "<r>" + repeat("<!--<a>--><![CDATA[<a>]]><?pi <a>?><!X <a>", 300) + "</r>",
         false},
        {"elements in a comment after partial ends", "<r><!-- - -- ->" + repeat("<a>", over) + "--></r>", false},
        {"an unclosed comment", "<r><!-- -- >" + repeat("<a>", over), false},
        {"quoted empty-element ends", repeat("<a v=\"/>\">", over), true},
        {"quoted end tags", repeat("<a v='</a>'>", over), true},
        {"end tags in the declaration's version",
         repeat("<a>", 200) + "<?xml version=\"" + repeat("</a>", 100) + "\" ?>" + repeat("<a>", over - 200), true},
    };
    const std::string folder = KRN::Test::makeTempDir("xml-nesting");
    for (const auto& c : cases) {
        const std::string path = folder + "/case.xml";
        KRN::Test::writeFile(path, c.text);
        logText();
        // All cases reuse one path, so a refusal logged by an earlier case would match again
        // unless the log is emptied. The call before it makes sure the logger has started.
        KRN::Test::writeFile(logger.path(), "");
        TiXmlDocument document;
        // The result is ignored because several accepted texts are malformed and fail to parse
        // anyway. Only the nesting message tells whether the depth check refused them.
        XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false);
        EXPECT_EQ(logText().find("XML file '" + path + "' nests") != std::string::npos, c.refused) << c.name;
    }
}
