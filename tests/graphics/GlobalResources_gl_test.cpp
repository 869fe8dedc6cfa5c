// The engine's default resources in data/global: requested from the global
// resource file the way a scene load requests them, they load, draw and save
// back to the same elements.
#include "audio/SoundManager.h"
#include "graphics/AnimationManager.h"
#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"

#include "GraphicsTestSupport.h"
#include "common/GLTestContext.h"
#include "core/SceneResourceSource.h"
#include "graphics/RenderInfo.h"
#include "graphics/RenderMask.h"
#include "platform/os/System.h"
#include "utils/XmlUtils.h"

#include <cstring>
#include <string>

using namespace KRN;

namespace {

// The scene loader's folders for animations: bundles are read from the
// engine's data and written to a folder of the test's own, never into data/.
class TempPackage : public SceneResourceSource {
public:
    // Both symbols are ignored; the flag alone picks the folder. Reads go to the engine's
    // animations, and a save, which asks for the package folder, goes to the temporary one. Either
    // path ends in a slash, so a file name can be appended directly.
    std::string resourcePath(FixedSymbol, FixedSymbol, bool packageFolder) const override
    {
        return packageFolder ? package : std::string(System::globalResourcePath().c_str()) + "animations/";
    }
    bool reloadResources(FixedSymbol) override { return false; }

    std::string package = KRN::Test::makeTempDir("package") + "/animations/";
};

// Fills the managers from the global resource file before each test and empties them after. The
// managers are singletons that outlive the fixture, so what a test leaves in them could reach the
// next one. The parsed document stays a member because the save test compares its elements with
// what the managers write.
class GlobalResources : public KRN::Test::GLTest {
protected:
    // Runs once, before the first SetUp(): the enums and material properties have to be registered
    // before createDefFromXml() reads elements that use them.
    static void SetUpTestSuite()
    {
        KRN::Test::registerMaterialStartUp();
        Animation::preMain();
        // Atlases take their images from the project's folder.
        System::setProjectName("Tarnvale", "Tarnvale");
    }

    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        animations->setSceneSource(&package);
        global = System::globalResourcePath().c_str();
        // requestAll() dereferences the root element, so a document that did not load has to stop
        // the test here.
        ASSERT_TRUE(XmlUtils::loadDocument(document, (global + "levels/resources.xml").c_str(), true));
        SoundManager::setOutput(Mixer::OutputKind::Offline);
        sounds->init();
        requestAll();
        // The scene loader's order of passes.
        shaders->processRequests();
        // A material points at its shader and a font at its texture, so shaders and textures have
        // to be processed ahead of them.
        materials->processRequests();
        textures->processRequests();
        atlases->processRequests();
        animations->processRequests();
        fonts->processRequests();
        sounds->processRequests();
    }

    // Users go before what they use: fonts and atlases before textures, materials before shaders.
    void TearDown() override
    {
        sounds->shutdown();
        fonts->shutdown();
        atlases->shutdown();
        animations->shutdown();
        // The manager outlives the fixture, while package is a member of it; without this the
        // manager would keep a pointer to a destroyed object.
        animations->setSceneSource(nullptr);
        materials->unloadAll();
        textures->shutdown();
        shaders->unloadAll();
        KRN::Test::GLTest::TearDown();
    }

    // What the scene loader does with the global resource file, for the
    // kinds made here: the Def from the element, requested under its name,
    // then the scope.
    void requestAll()
    {
        const FixedSymbol scope = FixedSymbolize("global");
        const std::string shaderFolder = global + "shaders/", textureFolder = global + "textures/";
        const std::string atlasFolder = global + "atlases/", fontFolder = global + "fonts/";
        const std::string soundFolder = global + "sounds/";
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const FixedSymbol name = FixedSymbolize(e->Attribute("name"));
            if (!std::strcmp(e->Value(), "shader")) {
                Shader::Def* def = shaders->createDefFromXml(e, shaderFolder.c_str(), shaderFolder.c_str());
                shaders->requestResource(name, def);
                // The scope is set on the Def after the request but before SetUp() processes it,
                // so the Def has to stay alive in between. The save test later asks for resources
                // by this scope. The other kinds follow the same steps.
                def->scope = scope;
            } else if (!std::strcmp(e->Value(), "material")) {
                Material::Def* def = materials->createDefFromXml(e);
                materials->requestResource(name, def);
                def->scope = scope;
            } else if (!std::strcmp(e->Value(), "texture")) {
                Texture::Def* def = textures->createDefFromXml(e, textureFolder.c_str(), textureFolder.c_str());
                textures->requestResource(name, def);
                def->scope = scope;
            } else if (!std::strcmp(e->Value(), "atlas")) {
                TextureAtlas::Def* def = atlases->createDefFromXml(e, atlasFolder.c_str(), atlasFolder.c_str());
                atlases->requestResource(name, def);
                def->scope = scope;
            } else if (!std::strcmp(e->Value(), "animation")) {
                Animation::Def* def = animations->createDefFromXml(e);
                animations->requestResource(name, def);
                def->scope = scope;
            } else if (!std::strcmp(e->Value(), "sound")) {
                Sound::Def* def = sounds->createDefFromXml(e, soundFolder.c_str(), soundFolder.c_str());
                sounds->requestResource(name, def);
                def->scope = scope;
            } else if (!std::strcmp(e->Value(), "font")) {
                Font::Def* def = fonts->createDefFromXml(e, fontFolder.c_str(), fontFolder.c_str());
                fonts->requestResource(name, def);
                def->scope = scope;
            }
        }
    }

    std::string global;
    TiXmlDocument document;
    ShaderManager* shaders = Singleton<ShaderManager>::instance();
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    TextureManager* textures = Singleton<TextureManager>::instance();
    TextureAtlasManager* atlases = Singleton<TextureAtlasManager>::instance();
    AnimationManager* animations = Singleton<AnimationManager>::instance();
    FontManager* fonts = Singleton<FontManager>::instance();
    SoundManager* sounds = Singleton<SoundManager>::instance();
    TempPackage package;
};

// get() answers an unknown name with the default resource, so it must return the very pointer that
// getIfLoaded() finds under the default's own name.
TEST_F(GlobalResources, DefaultsLoadAndStandInForMissingNames)
{
    const FixedSymbol missing = FixedSymbolize("noSuchResource");
    Shader* shader = shaders->getIfLoaded(FixedSymbolize("defaultShader"));
    Material* material = materials->getIfLoaded(FixedSymbolize("defaultMaterial"));
    textures->init();
    Texture* texture = textures->getIfLoaded(FixedSymbolize("defaultTexture"));
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(shaders->get(missing), shader);
    EXPECT_EQ(materials->get(missing), material);
    EXPECT_EQ(textures->get(missing), texture);

    EXPECT_TRUE(shader->usable());
    // GL reports -1 for a uniform the program does not have, so 0 is already a valid location.
    EXPECT_GE(shader->mvpMatrixLocation(), 0);
    EXPECT_GE(shader->blendColorLocation(), 0);
    EXPECT_EQ(material->shader(), shader);
    // Positions only: any renderer's vertices fit it.
    RenderInfo info = DefaultRenderInfo();
    info.setMaterial(material);
    EXPECT_EQ(RenderMask::getVertexSize(info.mask), 3u);

    EXPECT_EQ(texture->width(), 64u);
    EXPECT_EQ(texture->height(), 64u);
    EXPECT_EQ(texture->numChannels(), 4);
    EXPECT_EQ(texture->frameCount(), 1u);
}

// Fills a 4 by 4 target with one quad in the default material and reads a single pixel, to show
// that the blend colour passes from uniform to framebuffer unchanged.
TEST_F(GlobalResources, DefaultMaterialDrawsInTheBlendColour)
{
    Material* material = materials->get(FixedSymbolize("defaultMaterial"));
    ASSERT_NE(material, nullptr);
    KRN::Test::OffscreenTarget target(4, 4);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const Shader* shader = material->shader();
    // Uniforms go to the program in use, so the program is set before the calls that set them.
    RenderTarget::setShaderProgram(shader->program());
    RenderTarget::setMaterial(*material);
    material->activateShaderParameters(V2f(4, 4));
    // drawQuad() gives corners at -1 and 1, already in clip space; the identity keeps them filling
    // the viewport.
    const M44f identity(1.0f);
    RenderTarget::setVertexUniformMatrix4fv(shader->mvpMatrixLocation(), &identity[0][0]);
    RenderTarget::setUniform4f(shader->blendColorLocation(), 0.25f, 0.5f, 0.75f, 1.0f);
    KRN::Test::drawQuad();
    // Channels are scaled to 255 and rounded: 0.25 gives 63.75, so 64; 0.5 gives 127.5, so 128;
    // 0.75 gives 191.25, so 191. As all four differ, swapped channels would show.
    EXPECT_EQ(KRN::Test::pixelAt(2, 2), (std::array<int, 4>{64, 128, 191, 255}));

    RenderTarget::setShaderProgram(0);
}

TEST_F(GlobalResources, TheDefaultFontLoadsWithItsPage)
{
    fonts->init();
    Font* font = fonts->getIfLoaded(FixedSymbolize("defaultFont"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(fonts->get(FixedSymbolize("noSuchFont")), font);
    EXPECT_EQ(font->lineHeight(), 28);
    EXPECT_GE(font->glyphs().size(), 95u);
    ASSERT_NE(font->texture(), nullptr);
    EXPECT_EQ(font->texture(), textures->getIfLoaded(FixedSymbolize("defaultFont")));
    // Texture coordinates are fractions of the page, so the size the font reports must match the
    // image.
    EXPECT_EQ(int(font->texture()->width()), font->scaleW());
    EXPECT_EQ(int(font->texture()->height()), font->scaleH());
    EXPECT_EQ(font->namedGlyphs().count("left"), 1u);

    // The editor's font: persistent, with its persistent texture, never saved.
    textures->init();
    Font* editor = fonts->getIfLoaded(FixedSymbolize("editorFont"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->persistent());
    EXPECT_GE(editor->glyphs().size(), 95u);
    ASSERT_NE(editor->texture(), nullptr);
    EXPECT_EQ(editor->texture(), textures->getIfLoaded(FixedSymbolize("editorFont")));
    EXPECT_TRUE(editor->texture()->persistent());
    // The test makes no new request for the editor font before this pass; being persistent, it
    // must survive as the same object.
    fonts->processRequests();
    EXPECT_EQ(fonts->getIfLoaded(FixedSymbolize("editorFont")), editor);
}

TEST_F(GlobalResources, TheDefaultSoundStandsInForMissingNames)
{
    Sound* sound = sounds->getIfLoaded(FixedSymbolize("defaultSound"));
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->data(), nullptr) << "decoded from data/global/sounds/default.wav";
    EXPECT_EQ(sounds->get(FixedSymbolize("noSuchSound")), sound);
}

TEST_F(GlobalResources, TheDemoAtlasAndBundleLoad)
{
    TextureAtlas* atlas = atlases->get(FixedSymbolize("demoAtlas"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->sprites().size(), 4u);
    ASSERT_NE(atlas->texture(), nullptr);
    EXPECT_EQ(atlas->texture()->width(), 32u);
    // For an unknown name get() would hand out the default texture, but that one is 64 wide and
    // this one 32, so a match means the atlas's own texture is registered under its name.
    EXPECT_EQ(textures->get(FixedSymbolize("demoAtlas")), atlas->texture());

    EXPECT_NE(animations->getIfLoaded(FixedSymbolize("bird")), nullptr);
    EXPECT_NE(animations->getIfLoaded(FixedSymbolize("bird.wing.any.fly.Transformation")), nullptr);
    EXPECT_NE(animations->getIfLoaded(FixedSymbolize("bird.eye.blink.any.fly.Sprite")), nullptr);
    Animation* pulse = animations->getIfLoaded(FixedSymbolize("pulse"));
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->keyframeCount(), 3u);
}

// An element and everything below it, as text.
std::string textOf(const TiXmlElement* element)
{
    // The printer owns the text CStr() points to; returning a std::string copies it before the
    // printer goes.
    TiXmlPrinter printer;
    element->Accept(&printer);
    return printer.CStr();
}

// The managers write their "global" resources below one root, and the text is compared with that
// of the parsed file. Both sides go through the same printer, so line breaks and indentation
// between attributes do not count, while attribute order and values do.
TEST_F(GlobalResources, SavingTheGlobalScopeGivesTheFileBack)
{
    // The scene writer's order: fonts, materials, shaders, sounds, textures, atlases, animations.
    TiXmlElement root("root");
    const FixedSymbol scope = FixedSymbolize("global");
    // Elements are compared as one string in the order of these calls, so the file has to list the
    // kinds in the same order.
    fonts->saveToXml(&root, scope);
    materials->saveToXml(&root, scope);
    shaders->saveToXml(&root, scope);
    sounds->saveToXml(&root, scope);
    textures->saveToXml(&root, scope);
    atlases->saveToXml(&root, scope);
    // This also writes the bundle's own file, into the folder resourcePath() gives for the
    // package.
    animations->saveToXml(&root, scope);
    std::string saved, file;
    // Stepping by element skips comments that stand directly under the root; those inside an
    // element are still printed.
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement())
        saved += textOf(e);
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        file += textOf(e);
    EXPECT_EQ(saved, file);
    // The bundle went to the package folder, as it came.
    EXPECT_EQ(KRN::Test::readFile(package.package + "bird.xml"), KRN::Test::readFile(global + "animations/bird.xml"));
}

} // namespace
