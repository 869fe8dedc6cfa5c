// The engine's default resources in data/global: requested from the global
// resource file the way a scene load requests them, they load, draw and save
// back to the same elements.
#include "graphics/MaterialManager.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureManager.h"

#include "GraphicsTestSupport.h"
#include "common/GLTestContext.h"
#include "graphics/RenderInfo.h"
#include "graphics/RenderMask.h"
#include "platform/System.h"
#include "utils/XmlUtils.h"

#include <cstring>
#include <string>

using namespace KRN;

namespace {

class GlobalResources : public KRN::Test::GLTest {
protected:
    static void SetUpTestSuite() { KRN::Test::registerMaterialStartUp(); }

    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        requestAll();
        shaders->processRequests();
        materials->processRequests();
        textures->processRequests();
    }

    void TearDown() override
    {
        materials->unloadAll();
        textures->shutdown();
        shaders->unloadAll();
        KRN::Test::GLTest::TearDown();
    }

    void requestAll() { ASSERT_TRUE(KRN::Test::requestGlobalResources(document)); }

    TiXmlDocument document;
    ShaderManager* shaders = Singleton<ShaderManager>::instance();
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    TextureManager* textures = Singleton<TextureManager>::instance();
};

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

TEST_F(GlobalResources, DefaultMaterialDrawsInTheBlendColour)
{
    Material* material = materials->get(FixedSymbolize("defaultMaterial"));
    ASSERT_NE(material, nullptr);
    KRN::Test::OffscreenTarget target(4, 4);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    const Shader* shader = material->shader();
    RenderTarget::setShaderProgram(shader->program());
    RenderTarget::setMaterial(*material);
    material->activateShaderParameters(V2f(4, 4));
    const M44f identity(1.0f);
    RenderTarget::setVertexUniformMatrix4fv(shader->mvpMatrixLocation(), &identity[0][0]);
    RenderTarget::setUniform4f(shader->blendColorLocation(), 0.25f, 0.5f, 0.75f, 1.0f);
    KRN::Test::drawQuad();
    EXPECT_EQ(KRN::Test::pixelAt(2, 2), (std::array<int, 4>{64, 128, 191, 255}));

    RenderTarget::setShaderProgram(0);
}

TEST_F(GlobalResources, SavingTheGlobalScopeGivesTheFileBack)
{
    // The scene writer's order: materials, shaders, textures.
    TiXmlElement root("root");
    const FixedSymbol scope = FixedSymbolize("global");
    materials->saveToXml(&root, scope);
    shaders->saveToXml(&root, scope);
    textures->saveToXml(&root, scope);
    std::string saved, file;
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement())
        saved += std::string(e->Value()) + ":" + KRN::Test::attributesOf(e);
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        file += std::string(e->Value()) + ":" + KRN::Test::attributesOf(e);
    EXPECT_EQ(saved, file);
}

} // namespace
