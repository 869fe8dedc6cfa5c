/*
 * Loads image fixtures through the texture manager into a GL context and checks the result by
 * asking GL for texels, sizes and parameters. Most tests go through request(), which parses an XML
 * element into a Def, hands it to the manager and sets its scope; processRequests() then loads
 * what was asked for and drops textures that were not, unless they are persistent. Others call
 * load() directly with a Def they fill in themselves. The manager is a singleton, so both fixtures
 * shut it down in TearDown().
 */
#include "graphics/TextureManager.h"

#include "GraphicsTestSupport.h"
#include "common/GLTestContext.h"
#include "platform/os/System.h"

#include <memory>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Asks about whatever texture is bound to GL_TEXTURE_2D, so the caller binds it first. If GL
// rejects the name, v keeps its 0.
int texParameter(GLenum name)
{
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    return v;
}

int levelParameter(GLenum name)
{
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &v);
    return v;
}

// Level 0 of a texture in the given format, rows tightly packed.
std::vector<int> readBack(uint32_t texture, GLenum format, size_t bytes)
{
    // glGetTexImage is not told the size of the buffer, so bytes has to cover width x height x
    // channels: 24 for a 3x2 RGBA image.
    std::vector<unsigned char> data(bytes);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With GL's default pack alignment of 4, a 5-byte grey row would be padded to 8, and the
    // second row of grey_5x2.png would end at byte 13 of a 10-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return std::vector<int>(data.begin(), data.end());
}

// fallback holds three images from the start while primary stays empty, so a name is found in
// fallback unless a test copies a file to primary.
class TextureTest : public KRN::Test::GLTest {
protected:
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        root = KRN::Test::makeTempDir("textures");
        primary = root + "/package/textures/";
        fallback = root + "/data/textures/";
        copyFixture("rgba_3x2.png", fallback + "rgba.png");
        copyFixture("grid_8x4.png", fallback + "sheets/grid.png");
        copyFixture("grey_5x2.png", fallback + "grey.png");
    }

    void TearDown() override
    {
        // Comes before the base class takes down its GL set-up, because the manager's textures are
        // GL objects.
        manager->shutdown();
        KRN::Test::GLTest::TearDown();
    }

    static void copyFixture(const char* fixture, const std::string& to)
    {
        KRN::Test::writeFile(to, KRN::Test::readFile(KRN::Test::graphicsFixture(fixture)));
    }

    // The caller owns the Def until it is passed to requestResource(): request() hands it on, the
    // attribute test keeps it in a unique_ptr. The element is gone when this returns, so nothing
    // in the Def may point into it.
    Texture::Def* defFrom(const char* xml)
    {
        KRN::Test::XmlElement element(xml);
        return manager->createDefFromXml(element.get(), primary.c_str(), fallback.c_str());
    }

    // The scope is written after the hand-over, so def must still be the object the manager keeps,
    // and the manager may not need the scope before processRequests().
    void request(const char* name, const char* scope, const char* xml)
    {
        Texture::Def* def = defFrom(xml);
        manager->requestResource(FixedSymbolize(name), def);
        def->scope = FixedSymbolize(scope);
    }

    // Null for a name that is not loaded, where get() would answer with the default texture.
    Texture* find(const char* name) { return manager->getIfLoaded(FixedSymbolize(name)); }

    TextureManager* manager = Singleton<TextureManager>::instance();
    std::string root, primary, fallback;
};

TEST_F(TextureTest, UploadedImageReadsBackWithClampAndLinear)
{
    request("rgba", "level", R"(<texture filename="rgba.png"/>)");
    manager->processRequests();
    Texture* texture = find("rgba");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->glTexture(), 0u);
    EXPECT_EQ(texture->bitmap(), nullptr); // freed after the upload
    // 24 bytes are 3 x 2 texels of 4. The third texel keeps its green of 255 at alpha 0, which
    // shows that colours are not multiplied by alpha by default.
    EXPECT_EQ(readBack(texture->glTexture(), GL_RGBA, 24),
              (std::vector<int>{200, 100, 50, 128, 255, 0, 0, 255, 0, 255, 0, 0,
                                0, 0, 255, 255, 10, 20, 30, 40, 255, 255, 255, 255}));
    glBindTexture(GL_TEXTURE_2D, texture->glTexture());
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), 2);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(texture->frameCount(), 1u);
    EXPECT_FALSE(texture->upload()); // it has a GL texture already
}

struct FormatCase {
    const char* fixture;
    uint32_t format;
    GLenum readFormat;
    std::vector<int> bytes;
};

// GoogleTest finds this overload through the argument's namespace and prints the fixture name for
// a parameter instead of the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.fixture; }

class TextureFormats : public KRN::Test::GLTest, public testing::WithParamInterface<FormatCase> {
protected:
    void TearDown() override
    {
        Singleton<TextureManager>::instance()->shutdown();
        KRN::Test::GLTest::TearDown();
    }
};

// Rows of 5 grey bytes, 3 grey-alpha pairs or 3 RGB triples are not
// multiples of four bytes: they must arrive unsheared.
TEST_P(TextureFormats, ChannelCountPicksTheFormatAndRowsArriveWhole)
{
    const FormatCase& c = GetParam();
    Texture::Def def;
    def.filename = FixedSymbolize(KRN::Test::graphicsFixture(c.fixture).c_str());
    def.numChannels = 4; // the file's count wins
    Texture* texture = Singleton<TextureManager>::instance()->load(FixedSymbolize(c.fixture), &def);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format(), c.format);
    EXPECT_EQ(texture->internalFormat(), c.format);
    EXPECT_EQ(readBack(texture->glTexture(), c.readFormat, c.bytes.size()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextureFormats,
    testing::Values(FormatCase{"grey_5x2.png", GL_RED, GL_RED, {0, 50, 100, 150, 200, 250, 1, 2, 3, 4}},
                    FormatCase{"greyalpha_3x1.png", GL_RG, GL_RG, {10, 255, 20, 128, 30, 0}},
                    FormatCase{"rgb_3x2.png", GL_RGB, GL_RGB,
                               {200, 100, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}));

// Without a filename, width and height make a texture with no image behind it, and numChannels is
// read as a format code instead of a channel count. Codes 0 and 99 both end up as RGBA8.
TEST_F(TextureTest, RenderTargetCodesAllocateTheirFormats)
{
    struct Code {
        uint16_t code;
        GLenum internalFormat;
        GLenum format;
    };
    for (Code c : {Code{0, GL_RGBA8, GL_RGBA}, Code{16, GL_RGBA16, GL_RGBA}, Code{18, GL_R8, GL_RED},
                   Code{32, GL_RGBA32F, GL_RGBA}, Code{117, GL_R16F, GL_RED}, Code{217, GL_RG16F, GL_RG},
                   Code{337, GL_RGB32F, GL_RGB}, Code{437, GL_RGBA32F, GL_RGBA}, Code{99, GL_RGBA8, GL_RGBA}}) {
        Texture::Def def;
        def.width = 8;
        def.height = 4;
        def.numChannels = c.code;
        // A distinct name per code matters, because load() returns the existing texture when the
        // name is already loaded.
        std::string name = "target" + std::to_string(c.code);
        Texture* texture = manager->load(FixedSymbolize(name.c_str()), &def);
        ASSERT_NE(texture, nullptr) << c.code;
        EXPECT_EQ(texture->internalFormat(), c.internalFormat) << c.code;
        EXPECT_EQ(texture->format(), c.format) << c.code;
        glBindTexture(GL_TEXTURE_2D, texture->glTexture());
        EXPECT_EQ(levelParameter(GL_TEXTURE_INTERNAL_FORMAT), int(c.internalFormat)) << c.code;
        EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), 8) << c.code;
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(texture->frameCount(), 1u);
    }
}

TEST_F(TextureTest, UploadDataReplacesARectangle)
{
    Texture::Def def;
    def.width = 4;
    def.height = 2;
    Texture* texture = manager->load(FixedSymbolize("canvas"), &def);
    ASSERT_NE(texture, nullptr);
    const unsigned char red[3] = {255, 0, 0};
    // Three bytes are enough for one RGB texel; GL supplies full alpha where the source format has
    // none, hence the 255 expected below.
    EXPECT_TRUE(texture->uploadData(0, {1, 1}, {1, 1}, GL_RGB, GL_UNSIGNED_BYTE, red));
    std::vector<int> texels = readBack(texture->glTexture(), GL_RGBA, 32);
    // Texel (1, 1) of a 4-wide RGBA image starts at (1 * 4 + 1) * 4 = byte 20.
    EXPECT_EQ(std::vector<int>(texels.begin() + 20, texels.begin() + 24), (std::vector<int>{255, 0, 0, 255}));
}

TEST_F(TextureTest, ElementReadsItsAttributesAndFolders)
{
    copyFixture("rgba_3x2.png", primary + "rgba.png");
    // Cols with a capital is a different attribute in XML, so its 9 must not replace the 4 of
    // cols.
    std::unique_ptr<Texture::Def> def(defFrom(R"(<texture name="x" filename="rgba.png" cols="4" rows="2"
        useKeyColor="true" preMultiplyAlpha="true" particleTexture="true" keepBitmapData="true" numChannels="1"
        Cols="9"/>)"));
    EXPECT_STREQ(def->filename.c_str(), (primary + "rgba.png").c_str());
    EXPECT_EQ(def->cols, 4);
    EXPECT_EQ(def->rows, 2);
    EXPECT_TRUE(def->useKeyColor);
    EXPECT_TRUE(def->preMultiplyAlpha);
    EXPECT_TRUE(def->particleTexture);
    EXPECT_TRUE(def->keepBitmapData);
    EXPECT_EQ(def->numChannels, 1);
    EXPECT_TRUE(def->scope.empty());

    std::unique_ptr<Texture::Def> plain(defFrom(R"(<texture filename="sheets/grid.png"/>)"));
    EXPECT_STREQ(plain->filename.c_str(), (fallback + "sheets/grid.png").c_str());
    EXPECT_EQ(plain->cols, 1);
    EXPECT_EQ(plain->numChannels, 4);
    EXPECT_FALSE(plain->fileRejected);
}

TEST_F(TextureTest, MissingOrEscapingFilesLeaveTheDefault)
{
    request("defaultTexture", "global", R"(<texture filename="rgba.png"/>)");
    request("missing", "level", R"(<texture filename="nothere.png"/>)");
    request("escaping", "level", R"(<texture filename="../../../tests/graphics/fixtures/rgba_3x2.png"/>)");
    // After init() the default resource is the one named defaultTexture, which get() hands out
    // below for the names that did not load.
    manager->init();
    manager->processRequests();
    Texture* fallbackTexture = find("defaultTexture");
    ASSERT_NE(fallbackTexture, nullptr);
    EXPECT_EQ(find("missing"), nullptr);
    EXPECT_EQ(find("escaping"), nullptr);
    EXPECT_EQ(manager->get(FixedSymbolize("missing")), fallbackTexture);
    EXPECT_EQ(manager->get(FixedSymbolize("escaping")), fallbackTexture);
}

TEST_F(TextureTest, KeptTextureKeepsItsFramesAndTakesTheNewScope)
{
    request("sheet", "level", R"(<texture filename="sheets/grid.png" cols="4" rows="2"/>)");
    manager->processRequests();
    Texture* sheet = find("sheet");
    ASSERT_NE(sheet, nullptr);
    const uint32_t gl = sheet->glTexture();
    EXPECT_EQ(sheet->frameCount(), 8u);

    // Two columns by two rows would make 4 frames. The count stays 8 and cols stays 4, so a
    // repeated request keeps the loaded texture and its layout but takes over the new scope.
    request("sheet", "project", R"(<texture filename="sheets/grid.png" cols="2" rows="2"/>)");
    manager->processRequests();
    EXPECT_EQ(find("sheet"), sheet);
    EXPECT_EQ(sheet->frameCount(), 8u);
    EXPECT_EQ(sheet->glTexture(), gl);
    EXPECT_STREQ(sheet->def()->scope.c_str(), "project");
    EXPECT_EQ(sheet->def()->cols, 4);

    // Loading a loaded name hands back the loaded texture unchanged.
    Texture::Def other;
    other.cols = 3;
    EXPECT_EQ(manager->load(FixedSymbolize("sheet"), &other), sheet);
    EXPECT_EQ(sheet->frameCount(), 8u);

    manager->processRequests(); // no longer requested
    EXPECT_EQ(find("sheet"), nullptr);
    EXPECT_FALSE(glIsTexture(gl));
}

TEST_F(TextureTest, KeepBitmapDataKeepsTheDecodedBytes)
{
    request("kept", "level", R"(<texture filename="rgba.png" keepBitmapData="true"/>)");
    manager->processRequests();
    Texture* kept = find("kept");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->bitmap(), nullptr);
    EXPECT_EQ(kept->bitmap()[0], 200);
}

TEST_F(TextureTest, SavingAScopeWritesItsTexturesByNameWithChangedAttributes)
{
    request("zebra", "level", R"(<texture filename="sheets/grid.png" cols="4" rows="2" particleTexture="true"/>)");
    request("apple", "level", R"(<texture filename="grey.png" numChannels="3" preMultiplyAlpha="true"/>)");
    request("Mango", "level", R"(<texture filename="rgba.png" useKeyColor="false" rows="1"/>)");
    request("other", "global", R"(<texture filename="rgba.png"/>)");
    manager->processRequests();
    // A grey file loads with one channel whatever the element said, and
    // writes back the value it was read with.
    EXPECT_EQ(find("apple")->numChannels(), 1);

    TiXmlElement root("root");
    manager->saveToXml(&root, FixedSymbolize("level"));
    std::string all;
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement())
        all += std::string(e->Value()) + ":\n" + KRN::Test::attributesOf(e);
    // Names are ordered by character code, which puts Mango before apple, as capitals come before
    // small letters. Attributes equal to their defaults are left out, so Mango's
    // useKeyColor="false" and rows="1" vanish, and filenames come back relative to the texture
    // folder.
    EXPECT_EQ(all, "texture:\nname=Mango\nfilename=rgba.png\n"
                   "texture:\nname=apple\nfilename=grey.png\npreMultiplyAlpha=true\nnumChannels=3\n"
                   "texture:\nname=zebra\nfilename=sheets/grid.png\ncols=4\nrows=2\nparticleTexture=true\n");
}

TEST_F(TextureTest, InitLoadsTheEditorTexturesToStay)
{
    const std::string bundle = KRN::Test::makeTempDir("bundle");
    copyFixture("rgba_3x2.png", bundle + "/data/global/textures/editor/DarkSkin2.png");
    System::setBundleResourceFolder(bundle);
    manager->init();
    System::setBundleResourceFolder("");
    EXPECT_STREQ(manager->defaultResourceName().c_str(), "defaultTexture");
    Texture* skin = find("defaultSkin");
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->persistent());
    EXPECT_EQ(find("editorFont"), nullptr); // absent file: simply absent
    // Nothing was requested, so an ordinary texture would be dropped here; a persistent one stays
    // until unloadAll().
    manager->processRequests();
    EXPECT_EQ(find("defaultSkin"), skin);
    manager->unloadAll();
    EXPECT_EQ(find("defaultSkin"), nullptr);
}

TEST_F(TextureTest, ShutdownEmptiesTheFrameTable)
{
    request("sheet", "level", R"(<texture filename="sheets/grid.png" cols="4" rows="2"/>)");
    manager->processRequests();
    EXPECT_GE(manager->frameCount(), 8u);
    manager->shutdown();
    EXPECT_EQ(manager->frameCount(), 0u);
    EXPECT_EQ(find("sheet"), nullptr);
}

} // namespace
