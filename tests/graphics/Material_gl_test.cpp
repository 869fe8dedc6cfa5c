/*
 * Tests materials together with real shaders in an OpenGL context. Each test starts with two
 * shaders, "tint" and "gradient", compiled from sources written to a temporary folder, and loads
 * materials that refer to them by name. Results are checked in two ways: by reading the material's
 * parameters, and by drawing a quad into a small offscreen target and reading back one pixel. The
 * shader and material managers are singletons, so the fixture empties both after each test,
 * materials first.
 */
#include "graphics/MaterialManager.h"

#include "GraphicsTestSupport.h"
#include "Korrin/Korrin.h"
#include "common/GLTestContext.h"
#include "graphics/RenderInfo.h"
#include "graphics/RenderMask.h"
#include "graphics/ShaderManager.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace KRN;

namespace {

// Has a position and nothing else, so its vertex format is 3 floats; the textured one below adds
// two for 5. The mask test depends on these sizes.
const char* const PlainVertex = R"(#version 120
attribute vec3 a_position;
void main() { gl_Position = vec4(a_position, 1.0); }
)";

const char* const TexturedVertex = R"(#version 120
attribute vec3 a_position;
attribute vec2 a_texcoord;
varying vec2 v_uv;
void main() { v_uv = a_texcoord; gl_Position = vec4(a_position, 1.0); }
)";

// step gives 0 as long as the sum stays below 1.0e9, so the pixel is exactly u_tint. The term is
// there to use time, dt and u_screensize, since a GLSL compiler may drop unused uniforms and they
// would then have no location.
const char* const TintFragment = R"(uniform vec4 u_tint;
uniform float time;
uniform float dt;
uniform vec2 u_screensize;
void main() { gl_FragColor = u_tint + vec4(step(1.0e9, time + dt + u_screensize.x)); }
)";

const char* const GradientFragment = R"(varying vec2 v_uv;
uniform vec4 u_tint;
uniform vec4 u_other;
void main() { gl_FragColor = u_tint * v_uv.x + u_other * 0.0; }
)";

class MaterialGLTest : public KRN::Test::GLTest {
protected:
    static void SetUpTestSuite() { KRN::Test::registerMaterialStartUp(); }

    // The base class goes first because compiling shaders needs its context, and the files must
    // exist before loadShader reads them.
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        // Ends in a slash because file names are appended to it directly.
        folder = KRN::Test::makeTempDir("materialshaders") + "/shaders/";
        KRN::Test::writeFile(folder + "plain.vsh", PlainVertex);
        KRN::Test::writeFile(folder + "textured.vsh", TexturedVertex);
        KRN::Test::writeFile(folder + "tint.fsh", TintFragment);
        KRN::Test::writeFile(folder + "gradient.fsh", GradientFragment);
        // The attributes after the two programs declare the parameters and their types, four for
        // this shader.
        loadShader("tint", R"(<shader vertexProgram="plain.vsh" fragmentProgram="tint.fsh" u_tint="color4f"
            time="f32" dt="f32" u_screensize="V2f"/>)");
        loadShader("gradient", R"(<shader vertexProgram="textured.vsh" fragmentProgram="gradient.fsh"
            u_other="V4f" u_tint="color4f"/>)");

        target = std::make_unique<KRN::Test::OffscreenTarget>(4, 4);
    }

    // Materials go before shaders because they point to them. The target is released before the
    // base class teardown, the reverse of the order in SetUp.
    void TearDown() override
    {
        materials->unloadAll();
        shaders->unloadAll();
        target.reset();
        KRN::Test::GLTest::TearDown();
    }

    // A failed ASSERT in a helper leaves just the helper, so the test itself would carry on
    // without the shader.
    void loadShader(const char* name, const char* xml)
    {
        KRN::Test::XmlElement element(xml);
        std::unique_ptr<Shader::Def> def(shaders->createDefFromXml(element.get(), folder.c_str(), folder.c_str()));
        ASSERT_NE(shaders->load(FixedSymbolize(name), def.get()), nullptr) << name;
    }

    // The definition made here is destroyed on return, so the material has to keep its own; tests
    // read it later through def().
    Material* loadMaterial(const char* name, const char* xml)
    {
        KRN::Test::XmlElement element(xml);
        std::unique_ptr<Material::Def> def(materials->createDefFromXml(element.get()));
        return materials->load(FixedSymbolize(name), def.get());
    }

    // Draws a quad with the material as the renderer would and reads a pixel.
    std::array<int, 4> drawWith(const Material* material)
    {
        // The program must be current before the parameters are activated, because glUniform calls
        // act on the current program. The material must have a shader.
        RenderTarget::setShaderProgram(material->shader()->program());
        RenderTarget::setMaterial(*material);
        material->activateShaderParameters(V2f(640, 480));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Has to come after setMaterial, which turns blending on for these materials. With
        // blending the pixel would be mixed with the cleared colour and would no longer equal the
        // shader's output.
        glDisable(GL_BLEND);
        KRN::Test::drawQuad();
        RenderTarget::setShaderProgram(0);
        // Column 3 is the rightmost of the four, which matters for the gradient shader.
        return KRN::Test::pixelAt(3, 1);
    }

    // The parameter must exist and hold a Color4f, as both pointers are followed without a check.
    static Color4f colorOf(const Material* material, const char* parameter)
    {
        return *material->parameter(FixedSymbolize(parameter))->valueAs<Color4f>();
    }

    ShaderManager* shaders = Singleton<ShaderManager>::instance();
    MaterialManager* materials = Singleton<MaterialManager>::instance();
    std::string folder;
    std::unique_ptr<KRN::Test::OffscreenTarget> target;
};

TEST_F(MaterialGLTest, ParameterValuesFromTheElementReachTheShader)
{
    Material* material =
        loadMaterial("green", R"(<material shader="tint" u_tint="0 1 0 1" u_unknown="kept as text"/>)");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader(), shaders->getIfLoaded(FixedSymbolize("tint")));
    EXPECT_STREQ(material->shaderName().c_str(), "tint");
    // The four that the tint shader declares; u_unknown gets no parameter and stays as text in the
    // definition.
    EXPECT_EQ(material->parameters().size(), 4u);
    EXPECT_EQ(colorOf(material, "u_tint"), Color4f(0, 1, 0, 1));
    EXPECT_EQ(material->parameter(FixedSymbolize("u_unknown")), nullptr);
    // The shader's own parameter is untouched.
    EXPECT_EQ(*shaders->getIfLoaded(FixedSymbolize("tint"))->parameter(FixedSymbolize("u_tint"))->valueAs<Color4f>(),
              Color4f(1, 1, 1, 1));
    EXPECT_EQ(drawWith(material), (std::array<int, 4>{0, 255, 0, 255}));

    // A value the shader has no parameter for is kept and written back.
    std::unique_ptr<TiXmlElement> saved(materials->getXML(material->name(), material->def()));
    EXPECT_EQ(KRN::Test::attributesOf(saved.get()),
              "name=green\nshader=tint\nu_tint=0 1 0 1\nu_unknown=kept as text\n");
}

TEST_F(MaterialGLTest, AutomaticParametersTakeClocksAndScreenSize)
{
    Material* material = loadMaterial("auto", R"(<material shader="tint"/>)");
    ASSERT_NE(material, nullptr);
    // Drawn for its side effect: activating the parameters is what fills in the clocks and the
    // screen size.
    drawWith(material);
    const Korrin* application = Singleton<Korrin>::instance();
    EXPECT_EQ(*material->parameter(FixedSymbolize("time"))->valueAs<float>(), application->currentTime());
    EXPECT_EQ(*material->parameter(FixedSymbolize("dt"))->valueAs<float>(), float(application->dt()));
    EXPECT_EQ(*material->parameter(FixedSymbolize("u_screensize"))->valueAs<V2f>(), V2f(640, 480));
    GLfloat size[2] = {};
    const GLuint program = material->shader()->program();
    // Reads the value back from the program, which shows that it was uploaded and not merely
    // stored in the material.
    glGetUniformfv(program, glGetUniformLocation(program, "u_screensize"), size);
    EXPECT_EQ(size[0], 640.0f);
    EXPECT_EQ(size[1], 480.0f);
}

TEST_F(MaterialGLTest, CloneStartsFromTheShadersValues)
{
    Material* source = loadMaterial("red", R"(<material shader="tint" u_tint="1 0 0 1" lineWidth="2"/>)");
    ASSERT_NE(source, nullptr);
    Material* copy = materials->clone(FixedSymbolize("red"), FixedSymbolize("myRed"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shader(), source->shader());
    // White is the shader's own value. The clone does not take the source's live red, although its
    // definition still has the text "1 0 0 1".
    EXPECT_EQ(colorOf(copy, "u_tint"), Color4f(1, 1, 1, 1));
    EXPECT_EQ(colorOf(source, "u_tint"), Color4f(1, 0, 0, 1));
    EXPECT_EQ(copy->lineWidth, 2.0f);
    EXPECT_EQ(copy->def()->parameters.at(FixedSymbolize("u_tint")), "1 0 0 1");
    // Its parameters are its own.
    copy->parameter(FixedSymbolize("u_tint"))->setString("0 0 1 1");
    EXPECT_EQ(colorOf(source, "u_tint"), Color4f(1, 0, 0, 1));
    EXPECT_EQ(drawWith(copy), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(drawWith(source), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(MaterialGLTest, UnknownShaderBindsTheDefaultShader)
{
    // Loaded while no "defaultShader" exists, so there is nothing to fall back on and the material
    // has no shader. Loading the default first would make this check fail.
    Material* orphan = loadMaterial("orphan", R"(<material shader="nowhere"/>)");
    EXPECT_EQ(orphan->shader(), nullptr);
    loadShader("defaultShader", R"(<shader vertexProgram="plain.vsh" fragmentProgram="tint.fsh" u_tint="color4f"/>)");
    Material* material = loadMaterial("fallback", R"(<material shader="nowhere" u_tint="0 0 1 1"/>)");
    ASSERT_NE(material->shader(), nullptr);
    // Gives the name of the shader really bound, unlike the definition checked below.
    EXPECT_STREQ(material->shaderName().c_str(), "defaultShader");
    EXPECT_EQ(colorOf(material, "u_tint"), Color4f(0, 0, 1, 1));
    // The definition keeps the name it was given.
    EXPECT_STREQ(material->def()->shader.c_str(), "nowhere");
}

// Values are matched by name: u_tint stays magenta but must take its location from the new
// program, since locations belong to one program.
TEST_F(MaterialGLTest, SwitchingShaderKeepsSharedValuesOnTheNewUniforms)
{
    Material* material = loadMaterial("switch", R"(<material shader="tint" u_tint="1 0 1 1"/>)");
    const Shader* gradient = shaders->getIfLoaded(FixedSymbolize("gradient"));
    material->setShaderName(FixedSymbolize("gradient"));
    EXPECT_EQ(material->shader(), gradient);
    EXPECT_EQ(colorOf(material, "u_tint"), Color4f(1, 0, 1, 1));
    EXPECT_EQ(material->parameter(FixedSymbolize("u_tint"))->location(),
              gradient->parameter(FixedSymbolize("u_tint"))->location());
    EXPECT_EQ(material->parameter(FixedSymbolize("time"))->location(), -1); // kept, no longer uploaded
    // Declared by the gradient shader alone, so the switch has to add it.
    ASSERT_NE(material->parameter(FixedSymbolize("u_other")), nullptr);
    // u_tint * u: the right-hand pixel of the 4-wide target sits at u = 0.875.
    EXPECT_EQ(drawWith(material), (std::array<int, 4>{223, 0, 223, 223}));
}

TEST_F(MaterialGLTest, MaskTakesProgramIdAndTheShadersVertexFormat)
{
    Material* plain = loadMaterial("plain", R"(<material shader="tint"/>)");
    Material* textured = loadMaterial("textured", R"(<material shader="gradient"/>)");
    // One RenderInfo is used for both materials, so the second setMaterial must replace the first
    // one's keys and not merge with them.
    RenderInfo info = DefaultRenderInfo();
    // The key saturates: a process that compiled many programs gets names past it.
    auto key = [](u32 program) { return std::min<u32>(program, RenderMask::maxCount[RenderMask::ShaderId]); };
    info.setMaterial(textured);
    EXPECT_EQ(RenderMask::getMaskValue(info.mask, RenderMask::ShaderId), key(textured->shader()->program()));
    EXPECT_EQ(RenderMask::getMaskValue(info.mask, RenderMask::MaterialId), textured->id());
    EXPECT_EQ(info.materialId, textured->id());
    // Three floats of position and two of texture coordinate; the plain material below has the
    // position alone.
    EXPECT_EQ(RenderMask::getVertexSize(info.mask), 5u);
    info.setMaterial(plain);
    EXPECT_EQ(RenderMask::getVertexSize(info.mask), 3u);
    EXPECT_EQ(RenderMask::getMaskValue(info.mask, RenderMask::ShaderId), key(plain->shader()->program()));
    // The id stored in the info leads back to the material through the manager.
    EXPECT_EQ(materials->material(info.materialId), plain);
}

TEST_F(MaterialGLTest, BindingSetsTheFixedState)
{
    Material* material = loadMaterial("state", R"(<material shader="tint" srcBlendFactor="one"
        dstBlendFactor="one" wrapMode="repeat" textureScale="2 3"/>)");
    // The wrap mode is a property of the bound texture, so one must be bound before setMaterial
    // for the query below to have something to read.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    RenderTarget::setMaterial(*material);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    GLfloat m[16] = {};
    // OpenGL stores matrices by column, so elements 0 and 5 are the x and y scale.
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[5], 3.0f);
    // Resets the texture matrix, which must still be the current one here, then selects the
    // modelview matrix again so the scale does not reach later tests.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
}

} // namespace
