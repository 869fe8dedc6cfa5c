// Atlases with their images: the texture under the atlas's name, taken
// again after every texture pass, and the "atlas" elements written back.
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"

#include "GraphicsTestSupport.h"
#include "common/GLTestContext.h"
#include "platform/os/System.h"

#include <string>
#include <vector>

using namespace KRN;

namespace {

// Runs atlases through the two real managers. Each test writes atlas files into the primary or
// fallback folder, requests them by name and runs processRequests, then looks at what the managers
// hold. The temporary data folder serves the whole suite and keeps files from earlier tests, so
// each test writes the ones it needs. The managers are singletons, so every test ends by shutting
// them down.
class AtlasTest : public KRN::Test::GLTest {
protected:
    // The application's data folder moves to a temporary one, so the
    // project's atlas images can be written there.
    static void SetUpTestSuite()
    {
        s_root = KRN::Test::makeTempDir("atlasdata");
        // Copies the names before setProjectName below replaces them; TearDownTestSuite puts them
        // back.
        s_projectName = System::projectName().c_str();
        s_title = System::executableName().c_str();
        System::setBundleResourceFolder(s_root);
        System::setProjectName("AtlasTest", "Atlas Test");
    }

    static void TearDownTestSuite()
    {
        System::setBundleResourceFolder("");
        System::setProjectName(s_projectName.c_str(), s_title.c_str());
    }

    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        primary = s_root + "/package/atlases/";
        // The project path follows the folder and project name set for the suite, so it is read
        // only now.
        fallback = std::string(System::projectResourcePath().c_str()) + "atlases/";
        images = std::string(System::projectResourcePath().c_str()) + "textures/atlases/";
        // The two images differ in width, 3 and 8 pixels, which is how the tests tell which one
        // was loaded.
        copyFixture("rgba_3x2.png", images + "sheet.png");
        copyFixture("grid_8x4.png", images + "grid.png");
    }

    void TearDown() override
    {
        // Atlases go before the textures they hand out, and both before the base class tears down.
        atlases->shutdown();
        textures->shutdown();
        KRN::Test::GLTest::TearDown();
    }

    static void copyFixture(const char* fixture, const std::string& to)
    {
        KRN::Test::writeFile(to, KRN::Test::readFile(KRN::Test::graphicsFixture(fixture)));
    }

    // The size is 3 x 2 whatever the image, so a texture width of 8 cannot have come from the
    // atlas file.
    static std::string atlasFile(const char* image, const char* sprites = "")
    {
        return std::string("<TextureAtlas imagePath=\"") + image + "\" width=\"3\" height=\"2\">" + sprites +
               "</TextureAtlas>";
    }

    // Builds the definition from XML as a project file would and hands it to the manager. The
    // scope is set through the same pointer after the request, so this works only while the
    // manager keeps that very object, and before processRequests runs.
    void request(const char* name, const char* scope, const char* filename)
    {
        const std::string xml = std::string("<atlas name=\"") + name + "\" filename=\"" + filename + "\" />";
        KRN::Test::XmlElement element(xml.c_str());
        TextureAtlas::Def* def = atlases->createDefFromXml(element.get(), primary.c_str(), fallback.c_str());
        atlases->requestResource(FixedSymbolize(name), def);
        def->scope = FixedSymbolize(scope);
    }

    // Null when the name is not loaded, which lets a test see what a pass dropped or refused.
    TextureAtlas* atlas(const char* name) { return atlases->getIfLoaded(FixedSymbolize(name)); }
    Texture* texture(const char* name) { return textures->getIfLoaded(FixedSymbolize(name)); }

    static inline std::string s_root, s_projectName, s_title;
    std::string primary, fallback, images;
    TextureAtlasManager* atlases = Singleton<TextureAtlasManager>::instance();
    TextureManager* textures = Singleton<TextureManager>::instance();
};

TEST_F(AtlasTest, TheImageLoadsAsATextureUnderTheAtlasName)
{
    KRN::Test::writeFile(fallback + "birds.xml",
                         atlasFile("sheet.png", "<sprite n=\"b.head\" x=\"0\" y=\"0\" w=\"2\" h=\"2\" />"));
    request("birds", "project", "birds.xml");
    // Only the atlas pass runs; it brings in the image without a texture request.
    atlases->processRequests();
    TextureAtlas* birds = atlas("birds");
    ASSERT_NE(birds, nullptr);
    ASSERT_NE(texture("birds"), nullptr);
    EXPECT_EQ(birds->texture(), texture("birds"));
    EXPECT_EQ(texture("birds")->width(), 3u);
    // The atlas adds no frames to its texture.
    EXPECT_EQ(texture("birds")->frameCount(), 1u);
    EXPECT_EQ(textures->get(FixedSymbolize("birds")), birds->texture());
    EXPECT_EQ(atlases->get(FixedSymbolize("nothing")), nullptr);
}

TEST_F(AtlasTest, ATextureOfTheSameNameIsTakenInsteadOfTheImage)
{
    KRN::Test::writeFile(fallback + "birds.xml", atlasFile("sheet.png"));
    Texture::Def def;
    // The atlas file names sheet.png, 3 pixels wide, while this texture is 8 wide. The width of 8
    // below shows that the loaded texture was kept.
    def.filename = FixedSymbolize((images + "grid.png").c_str());
    textures->requestResource(FixedSymbolize("birds"), new Texture::Def(def));
    // The texture has to be loaded before the atlas pass, or the atlas would find none under its
    // name and load its own image.
    textures->processRequests();
    request("birds", "project", "birds.xml");
    atlases->processRequests();
    ASSERT_NE(atlas("birds"), nullptr);
    ASSERT_NE(atlas("birds")->texture(), nullptr);
    EXPECT_EQ(atlas("birds")->texture()->width(), 8u);
    // An atlas without sprites still gives its texture.
    EXPECT_TRUE(atlas("birds")->sprites().empty());
}

// The second request uses the same name but another file, scope and image. The loaded atlas stays
// the same object with its old file and sprites, and takes only the scope from the new request.
TEST_F(AtlasTest, AtlasesKeptByASceneLoadKeepTheirFileAndTakeTheirTextureAgain)
{
    KRN::Test::writeFile(fallback + "first.xml", atlasFile("sheet.png", "<sprite n=\"one\" />"));
    KRN::Test::writeFile(primary + "second.xml", atlasFile("grid.png", "<sprite n=\"two\" />"));
    request("birds", "project", "first.xml");
    textures->processRequests();
    atlases->processRequests();
    // Kept only to compare addresses after the second pass.
    const TextureAtlas* before = atlas("birds");
    ASSERT_NE(before, nullptr);

    // The next scene load: nobody requests the texture, so its pass drops
    // it; the atlas pass takes it again.
    request("birds", "level", "second.xml");
    textures->processRequests();
    EXPECT_EQ(texture("birds"), nullptr);
    // Between the two passes the atlas gives null, not a pointer to the dropped texture.
    EXPECT_EQ(atlas("birds")->texture(), nullptr);
    atlases->processRequests();
    ASSERT_EQ(atlas("birds"), before);
    EXPECT_EQ(std::string(atlas("birds")->def()->filename.c_str()), fallback + "first.xml");
    EXPECT_STREQ(atlas("birds")->def()->scope.c_str(), "level");
    EXPECT_EQ(atlas("birds")->sprites(), std::vector<FixedSymbol>{FixedSymbolize("one")});
    ASSERT_NE(atlas("birds")->texture(), nullptr);
    EXPECT_EQ(atlas("birds")->texture(), texture("birds"));
    // Width 3 is sheet.png from first.xml; grid.png from second.xml would give 8.
    EXPECT_EQ(texture("birds")->width(), 3u);
}

TEST_F(AtlasTest, SavingAScopeWritesItsOwnAtlasesByName)
{
    KRN::Test::writeFile(primary + "sub/b.xml", atlasFile("sheet.png"));
    KRN::Test::writeFile(fallback + "a.xml", atlasFile("sheet.png"));
    KRN::Test::writeFile(fallback + "c.xml", atlasFile("sheet.png"));
    // Requested as zeta, then alpha, but written back in name order. The file names lose their
    // folder, whether the file was found in the primary one, like sub/b.xml, or in the fallback.
    // The project atlas is left out because its scope differs.
    request("zeta", "level", "sub/b.xml");
    request("alpha", "level", "a.xml");
    request("mid", "project", "c.xml");
    atlases->processRequests();
    TiXmlElement root("root");
    atlases->saveToXml(&root, FixedSymbolize("level"));
    std::string saved;
    // Joins each element's name and attributes into one string, so one comparison covers order,
    // count and content.
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement())
        saved += std::string(e->Value()) + ":" + KRN::Test::attributesOf(e);
    EXPECT_EQ(saved, "atlas:name=alpha\nfilename=a.xml\natlas:name=zeta\nfilename=sub/b.xml\n");
    // Atlas images are never written as textures.
    TiXmlElement textureRoot("root");
    textures->saveToXml(&textureRoot, FixedSymbolize("level"));
    EXPECT_EQ(textureRoot.FirstChildElement(), nullptr);
}

TEST_F(AtlasTest, MissingFilesAndImagePathsOutsideTheFolderGiveNoTexture)
{
    KRN::Test::LogCapture log;
    // The image really exists one level above the atlas images, so the missing texture comes from
    // the path check and not from a missing file.
    KRN::Test::writeFile(s_root + "/data/AtlasTest/textures/secret.png",
                         KRN::Test::readFile(KRN::Test::graphicsFixture("rgba_3x2.png")));
    KRN::Test::writeFile(fallback + "escape.xml", atlasFile("../secret.png"));
    KRN::Test::writeFile(fallback + "absent.xml", atlasFile("absent.png"));
    request("escape", "level", "escape.xml");
    request("absent", "level", "absent.xml");
    request("gone", "level", "gone.xml");
    atlases->processRequests();

    // A bad image path or a missing image costs only the texture and the atlas itself still loads;
    // a missing atlas file gives no atlas at all.
    ASSERT_NE(atlas("escape"), nullptr);
    EXPECT_EQ(atlas("escape")->texture(), nullptr);
    EXPECT_EQ(texture("escape"), nullptr);
    EXPECT_NE(log.text().find("Atlas escape: image path '../secret.png' leaves its folder"), std::string::npos);
    ASSERT_NE(atlas("absent"), nullptr);
    EXPECT_EQ(atlas("absent")->texture(), nullptr);
    EXPECT_EQ(atlas("gone"), nullptr);
    EXPECT_NE(log.text().find("skipping missing file '" + fallback + "gone.xml'"), std::string::npos);
}

} // namespace
