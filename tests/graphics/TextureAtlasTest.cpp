// Atlas files without a GL context: the sprite records as read, and the
// sprite table all atlases share.
#include "graphics/TextureAtlas.h"
#include "graphics/TextureAtlasManager.h"

#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KRN;

namespace {

using Record = TextureAtlas::TextureDescription;

std::string atlasFixture(const char* name) { return KRN::Test::graphicsFixture("atlases/") + name; }

// The expectation does not stop a failed load: the atlas still comes back, empty or not, and the
// caller's own checks go on. The caller owns it, and destroying it takes its sprite names out of
// the shared table.
std::unique_ptr<TextureAtlas> readAtlas(const char* name, const std::string& path)
{
    auto atlas = std::make_unique<TextureAtlas>(FixedSymbolize(name), TextureAtlas::Def());
    EXPECT_TRUE(atlas->loadFromFile(path.c_str())) << path;
    return atlas;
}

// Puts a record into one comparable value in the order x, y, w, h, oX, oY, oW, oH. A null record,
// for a name the atlas lacks, gives an empty vector, so the comparison fails instead of reading
// through null.
std::vector<uint16_t> rectOf(const Record* r)
{
    return r ? std::vector<uint16_t>{r->x, r->y, r->w, r->h, r->oX, r->oY, r->oW, r->oH} : std::vector<uint16_t>{};
}

TEST(TextureAtlasTest, EverySpriteOfTheFixtureReadsAsItsRectangle)
{
    // Capturing has to begin before the load, which writes the sprite lines.
    KRN::Test::LogCapture log;
    auto atlas = readAtlas("sheet", atlasFixture("sprites.xml"));
    EXPECT_EQ(std::string(atlas->imagePath().c_str()), "sheet.png");
    EXPECT_EQ(atlas->width(), 64);
    EXPECT_EQ(atlas->height(), 0); // "tall" is no number

    struct Expected {
        const char* name;
        std::vector<uint16_t> rect; // x, y, w, h, oX, oY, oW, oH
    };
    // The order matters: entry i is compared with the i-th sprite name of the atlas.
    const Expected expected[] = {
        {"bird.head", {0, 0, 16, 12, 1, 2, 18, 14}},
        {"bird.wing", {16, 0, 32, 8, 0, 0, 0, 0}},
        {"bird.tail", {48, 8, 10, 20, 0, 0, 0, 0}},  // "X" and "W" are other attributes
        {"bird.odd", {1, 65535, 12, 0, 0, 0, 0, 0}}, // low 16 bits; leading numbers; "" and "seven" read 0
        {"", {3, 4, 5, 6, 0, 0, 0, 0}},              // no name: the empty name
    };
    // Stops here on a wrong count, since the loop indexes sprites() by the expected entries.
    ASSERT_EQ(atlas->sprites().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(std::string(atlas->sprites()[i].c_str()), expected[i].name);
        EXPECT_EQ(rectOf(atlas->sprite(atlas->sprites()[i])), expected[i].rect);
        const auto& table = TextureAtlas::allTextures();
        // Stops before at(), which throws for a name that is not in the table.
        ASSERT_EQ(table.count(atlas->sprites()[i]), 1u);
        EXPECT_EQ(rectOf(table.at(atlas->sprites()[i])), expected[i].rect);
    }
    // Every sprite is logged, in file order.
    const std::string text = log.text();
    const size_t head = text.find("Loading atlas sprite bird.head\n");
    const size_t odd = text.find("Loading atlas sprite bird.odd\n");
    // Both finds are checked, because a missing odd line would give npos, the largest size_t, and
    // head < odd would still hold.
    EXPECT_NE(head, std::string::npos);
    EXPECT_NE(odd, std::string::npos);
    EXPECT_LT(head, odd);
    EXPECT_EQ(text.find("not.a.sprite"), std::string::npos);
    // Takes the names out of the shared table, so the next test can load the same file without
    // meeting them.
    atlas->release();
}

// Both files define bird.head. The sheet loads first, so the table keeps its record, yet releasing
// the other atlas removes that name although the sheet is still loaded. Names that only the sheet
// has stay until it goes too.
TEST(TextureAtlasTest, TheSharedTableKeepsTheFirstRecordAndEitherReleaseRemovesTheName)
{
    auto sheet = readAtlas("sheet", atlasFixture("sprites.xml"));
    auto other = readAtlas("other", atlasFixture("other.xml"));
    const auto& table = TextureAtlas::allTextures();
    const FixedSymbol head = FixedSymbolize("bird.head");
    ASSERT_EQ(table.count(head), 1u);
    // Compares addresses: the table points at the record inside the sheet.
    EXPECT_EQ(table.at(head), sheet->sprite(head));
    // Each atlas keeps its own record.
    EXPECT_EQ(other->sprite(head)->x, 7);

    other->release();
    EXPECT_EQ(table.count(head), 0u);
    EXPECT_EQ(table.count(FixedSymbolize("other.only")), 0u);
    EXPECT_EQ(table.count(FixedSymbolize("bird.wing")), 1u);
    EXPECT_TRUE(other->sprites().empty());
    other->release(); // a second release does nothing

    sheet.reset(); // destroying releases
    EXPECT_EQ(table.count(FixedSymbolize("bird.wing")), 0u);
}

TEST(TextureAtlasTest, FilesWithoutAnAtlasElementOrUnreadableOnesLoadNothing)
{
    KRN::Test::LogCapture log;
    const std::string dir = KRN::Test::makeTempDir("atlases");
    KRN::Test::writeFile(dir + "/empty.xml", "<TextureAtlas imagePath=\"e.png\" />");
    // Well-formed XML, but its root is not an atlas element, so the load must fail and the sprite
    // in it must not count.
    KRN::Test::writeFile(dir + "/wrong.xml", "<root><sprite n=\"lost\" /></root>");
    KRN::Test::writeFile(dir + "/broken.xml", "<TextureAtlas><sprite n=\"x\"");

    TextureAtlas empty(FixedSymbolize("empty"), TextureAtlas::Def());
    // An atlas without sprites is still a successful load, unlike the three files below.
    EXPECT_TRUE(empty.loadFromFile((dir + "/empty.xml").c_str()));
    EXPECT_TRUE(empty.sprites().empty());

    for (const char* name : {"/missing.xml", "/wrong.xml", "/broken.xml"}) {
        TextureAtlas atlas(FixedSymbolize("x"), TextureAtlas::Def());
        EXPECT_FALSE(atlas.loadFromFile((dir + name).c_str())) << name;
        EXPECT_TRUE(atlas.sprites().empty());
    }
    EXPECT_EQ(TextureAtlas::allTextures().count(FixedSymbolize("lost")), 0u);
    EXPECT_NE(log.text().find("skipping missing file '" + dir + "/missing.xml'"), std::string::npos);
    EXPECT_NE(log.text().find("skipping malformed file '" + dir + "/broken.xml'"), std::string::npos);
}

TEST(TextureAtlasTest, AtlasElementsResolveTheirFileAndStayInsideTheFolder)
{
    const std::string root = KRN::Test::makeTempDir("atlasdefs");
    const std::string primary = root + "/package/atlases/", fallback = root + "/data/atlases/";
    // This is the one file written. A name found in the primary folder resolves there; any other
    // resolves to the fallback folder, even when no file is there either.
    KRN::Test::writeFile(primary + "mine.xml", "<TextureAtlas />");
    TextureAtlasManager manager;
    // Owns the definition for the call and copies the file name out before it is destroyed.
    auto defOf = [&](const char* xml) {
        KRN::Test::XmlElement element(xml);
        std::unique_ptr<TextureAtlas::Def> def(
            manager.createDefFromXml(element.get(), primary.c_str(), fallback.c_str()));
        return std::string(def->filename.c_str());
    };
    EXPECT_EQ(defOf("<atlas name=\"a\" filename=\"mine.xml\" />"), primary + "mine.xml");
    EXPECT_EQ(defOf("<atlas filename=\"sub/theirs.xml\" scope=\"x\" />"), fallback + "sub/theirs.xml");
    EXPECT_EQ(defOf("<atlas name=\"a\" />"), "");
    // The last path goes one folder down and two up, so it ends above the atlas folder although it
    // starts inside. A refused path leaves the file name empty.
    for (const char* bad : {"<atlas filename=\"../../etc/passwd\" />", "<atlas filename=\"/etc/passwd\" />",
                            "<atlas filename=\"a/../../b.xml\" />"})
        EXPECT_EQ(defOf(bad), "") << bad;

    // A definition without a file loads nothing and registers nothing.
    TextureAtlas::Def none;
    EXPECT_EQ(manager.load(FixedSymbolize("none"), &none), nullptr);
    EXPECT_EQ(manager.get(FixedSymbolize("none")), nullptr);
}

} // namespace
