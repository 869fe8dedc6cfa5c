/*
 * Checks shader loading against a live GL context. Definitions are read from XML text, their
 * program files are looked up in a primary and a fallback folder, and the manager compiles and
 * links them. The fixture writes one valid vertex and one valid fragment program before a test and
 * unloads everything after it, because the manager is a singleton that the tests share. Results
 * are read back from GL, from the captured log or from drawn pixels. The parameter kinds are
 * tested last, without the fixture.
 */
#include "graphics/ShaderManager.h"

#include "GraphicsTestSupport.h"
#include "common/GLTestContext.h"
#include "platform/OpenGL/RenderTarget.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace KRN;

namespace {

// Carries its own version line, because vertex sources reach GL without a prefix. The position is
// passed on unchanged, so u_mvpMtx has no effect and need not be set.
const char* const TintVertex = R"(#version 120
uniform mat4 u_mvpMtx;
attribute vec3 a_position;
void main() { gl_Position = vec4(a_position, 1.0); }
)";

// Has a precision statement and no version line; the prefix added at loading makes it valid for
// desktop GLSL 1.20. The output is a product, so both uniforms must be set before anything but
// zero is drawn.
const char* const ShaderTintFragment = R"(precision mediump float;
uniform vec4 u_tint;
uniform vec4 u_blendcolor;
void main() { gl_FragColor = u_tint * u_blendcolor; }
)";

std::string sourceOf(uint32_t shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    std::string text(size_t(length), '\0');
    glGetShaderSource(shader, length, nullptr, text.data());
    // The length GL reports includes the terminating null, which would otherwise stay in the
    // string and make the comparisons fail.
    text.resize(std::strlen(text.c_str()));
    return text;
}

class ShaderTest : public KRN::Test::GLTest {
protected:
    void SetUp() override
    {
        KRN::Test::GLTest::SetUp();
        root = KRN::Test::makeTempDir("shaders");
        primary = root + "/package/shaders/";
        fallback = root + "/data/shaders/";
        write("tint.vsh", TintVertex);
        write("tint.fsh", ShaderTintFragment);
    }

    void TearDown() override
    {
        // Has to come before the base fixture's teardown, since unloading deletes GL objects.
        // Shaders left in the singleton would also be found by the next test, for instance as an
        // unexpected default.
        manager->unloadAll();
        KRN::Test::GLTest::TearDown();
    }

    // Writes to the fallback folder unless told otherwise, which is why most expected paths start
    // with it.
    void write(const std::string& name, const std::string& text, bool inPrimary = false)
    {
        KRN::Test::writeFile((inPrimary ? primary : fallback) + name, text);
    }

    // The caller owns the result: it either deletes it, as loadFrom() does, or hands it to
    // requestResource().
    Shader::Def* defFrom(const char* xml)
    {
        KRN::Test::XmlElement element(xml);
        return manager->createDefFromXml(element.get(), primary.c_str(), fallback.c_str());
    }

    Shader* loadFrom(const char* name, const char* xml)
    {
        std::unique_ptr<Shader::Def> def(defFrom(xml));
        return manager->load(FixedSymbolize(name), def.get());
    }

    ShaderManager* manager = Singleton<ShaderManager>::instance();
    std::string root, primary, fallback;
};

TEST_F(ShaderTest, CompilesAndLinksWithTheExactPrefix)
{
    write("lib.glsl", "// library\nfloat libraryValue() { return 1.0; }\n");
    Shader* shader = loadFrom("tint", R"(<shader name="tint" vertexProgram="tint.vsh" fragmentProgram="tint.fsh"
        lib="lib.glsl" u_tint="color4f" u_small="i8" u_nonsense="nonsense" u_scale="V2f"/>)");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->usable());
    EXPECT_EQ(manager->getIfLoaded(FixedSymbolize("tint")), shader);
    EXPECT_TRUE(RenderTarget::programLinked(shader->program()));

    // The empty defines remove the precision words: "precision mediump float;" shrinks to
    // "float;", which the 1.20 compiler accepts.
    const std::string prefix = "#version 120\n#define lowp\n#define mediump\n#define highp\n"
                               "#define texture2DLodEXT texture2DLod\n#define precision\n#line 1 0\n"
                               "#define PC_GLSL\n";
    ASSERT_EQ(prefix.size(), 137u);
    EXPECT_EQ(sourceOf(shader->fragmentShader()), prefix + ShaderTintFragment);
    // The library is appended to the vertex source only; the fragment source above has none of it.
    // As it comes last, a vertex program that calls into it needs a prototype first.
    EXPECT_EQ(sourceOf(shader->vertexShader()),
              std::string(TintVertex) + "// library\nfloat libraryValue() { return 1.0; }\n");

    // The program has a_position as its only attribute, and GL answers -1 for names that are not
    // active. The blend colour has a location because the fragment program uses it.
    EXPECT_EQ(shader->positionLocation(), 0);
    EXPECT_EQ(shader->texCoordLocation(), -1);
    EXPECT_EQ(shader->colorLocation(), -1);
    EXPECT_FALSE(shader->hasTexCoords());
    EXPECT_GE(shader->blendColorLocation(), 0);
    EXPECT_EQ(shader->screenSizeLocation(), -1);

    // Kinds the table has become parameters; "i8" and unknown names do not.
    EXPECT_EQ(shader->parameters().size(), 2u);
    Shader::ParameterBase* tint = shader->parameter(FixedSymbolize("u_tint"));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->typeId(), PropertyType::Color4f);
    // No value was given, only a kind, so the parameter starts with the default of that kind,
    // opaque white for a colour.
    EXPECT_EQ(*tint->valueAs<Color4f>(), Color4f(1, 1, 1, 1));
    EXPECT_GE(tint->location(), 0);
    Shader::ParameterBase* scale = shader->parameter(FixedSymbolize("u_scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->location(), -1); // not in the program: uploads do nothing
    EXPECT_EQ(*scale->valueAs<V2f>(), V2f(1, 1));
}

TEST_F(ShaderTest, ParametersReachTheProgram)
{
    Shader* shader =
        loadFrom("tint", R"(<shader vertexProgram="tint.vsh" fragmentProgram="tint.fsh" u_tint="color4f"/>)");
    ASSERT_NE(shader, nullptr);
    KRN::Test::OffscreenTarget target(4, 4);
    // Made current before any value is set: uniforms go to the program in use, and setParameter()
    // is given just a location.
    RenderTarget::setShaderProgram(shader->program());
    Shader::ParameterBase* tint = shader->parameter(FixedSymbolize("u_tint"));
    tint->setString("0 1 0.5 1");
    tint->configure(shader, FixedSymbolize("u_tint"));
    // Uniforms are zero after linking, so without a white blend colour the product would be zero
    // whatever the tint is.
    Shader::setParameter(shader->blendColorLocation(), V4f(1, 1, 1, 1));
    KRN::Test::drawQuad();
    // The tint 0, 1, 0.5, 1 times white, scaled to bytes: 0.5 * 255 = 127.5, which is stored as
    // 128.
    EXPECT_EQ(KRN::Test::pixelAt(1, 1), (std::array<int, 4>{0, 255, 128, 255}));

    char text[80];
    tint->getString(text, sizeof text);
    EXPECT_STREQ(text, "0.0 1.0 0.5 1.0");

    // GL puts off deleting a program that is in use, so it is released before TearDown unloads it.
    RenderTarget::setShaderProgram(0);
}

TEST_F(ShaderTest, BrokenFragmentProgramReportsFileAndLineAndTheDefaultStandsIn)
{
    // Loaded first so that there is something to stand in for the broken shader; get() finds it by
    // this name.
    ASSERT_NE(loadFrom("defaultShader", R"(<shader vertexProgram="tint.vsh" fragmentProgram="tint.fsh"/>)"), nullptr);
    write("broken.fsh", "void main()\n{\n  gl_FragColor = vec4(1.0);\n  undeclaredThing = 2.0;\n}\n");
    KRN::Test::LogCapture log;
    Shader* broken = loadFrom("broken", R"(<shader vertexProgram="tint.vsh" fragmentProgram="broken.fsh"/>)");
    EXPECT_EQ(broken, nullptr);
    EXPECT_EQ(manager->getIfLoaded(FixedSymbolize("broken")), nullptr);
    EXPECT_EQ(manager->get(FixedSymbolize("broken")), manager->get(FixedSymbolize("defaultShader")));
    EXPECT_NE(manager->get(FixedSymbolize("broken")), nullptr);

    const std::string text = log.text();
    EXPECT_NE(text.find("Shader broken: the fragment program " + fallback + "broken.fsh does not compile:"),
              std::string::npos)
        << text;
    // The line inside the file, not inside the prefixed source.
    EXPECT_NE(text.find(fallback + "broken.fsh:4:"), std::string::npos) << text;
    EXPECT_NE(text.find("undeclaredThing"), std::string::npos) << text;
}

TEST_F(ShaderTest, ErrorInTheLibraryNamesTheLibraryAndItsLine)
{
    write("bad.glsl", "// helpers\nfloat helper() { return missingValue; }\n");
    KRN::Test::LogCapture log;
    EXPECT_EQ(loadFrom("withLib", R"(<shader vertexProgram="tint.vsh" fragmentProgram="tint.fsh" lib="bad.glsl"/>)"),
              nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("the vertex program " + fallback + "tint.vsh does not compile"), std::string::npos) << text;
    EXPECT_NE(text.find(fallback + "bad.glsl:2:"), std::string::npos) << text;
}

TEST_F(ShaderTest, MissingProgramFileIsReportedAndNotLoaded)
{
    KRN::Test::LogCapture log;
    // The path in the message is the fallback one, because that is what the lookup gives when
    // neither folder has the file.
    EXPECT_EQ(loadFrom("absent", R"(<shader vertexProgram="none.vsh" fragmentProgram="tint.fsh"/>)"), nullptr);
    EXPECT_NE(log.text().find("Shader absent: cannot read the vertex program " + fallback + "none.vsh"),
              std::string::npos)
        << log.text();
    // Neither the name nor the default: nothing.
    EXPECT_EQ(manager->get(FixedSymbolize("absent")), nullptr);
}

TEST_F(ShaderTest, ProgramFilesComeFromThePrimaryFolderFirst)
{
    // The same name goes into both folders, so the result shows which one wins.
    write("both.vsh", "primary", true);
    write("both.vsh", "fallback");
    EXPECT_STREQ(ShaderManager::completeShaderPath("both.vsh", primary.c_str(), fallback.c_str()).c_str(),
                 (primary + "both.vsh").c_str());
    EXPECT_STREQ(ShaderManager::completeShaderPath("tint.vsh", primary.c_str(), fallback.c_str()).c_str(),
                 (fallback + "tint.vsh").c_str());
    EXPECT_STREQ(ShaderManager::completeShaderPath("fx/glow.fsh", primary.c_str(), fallback.c_str()).c_str(),
                 (fallback + "fx/glow.fsh").c_str());
    // Names from data never leave the shaders folder.
    EXPECT_TRUE(ShaderManager::completeShaderPath("../../secret.vsh", primary.c_str(), fallback.c_str()).empty());
    EXPECT_TRUE(ShaderManager::completeShaderPath("/etc/passwd", primary.c_str(), fallback.c_str()).empty());
}

TEST_F(ShaderTest, ElementReadsPathsAndParametersAndSavesBackRelative)
{
    KRN::Test::writeFile(fallback + "fx/glow.fsh", ShaderTintFragment);
    std::unique_ptr<Shader::Def> def(defFrom(R"(<shader name="glow" vertexProgram="tint.vsh"
        fragmentProgram="fx/glow.fsh" gshShader="fx/glow.gsh" u_tint="color4f" u_amount="f32"/>)"));
    EXPECT_STREQ(def->vertexProgram.c_str(), (fallback + "tint.vsh").c_str());
    EXPECT_STREQ(def->fragmentProgram.c_str(), (fallback + "fx/glow.fsh").c_str());
    // This file was never written either; completing the path does not depend on it.
    EXPECT_STREQ(def->geometryProgram.c_str(), (fallback + "fx/glow.gsh").c_str());
    EXPECT_TRUE(def->library.empty());
    EXPECT_TRUE(def->scope.empty());
    // Just the two u_ attributes count; the name and the program paths are not taken for
    // parameters.
    ASSERT_EQ(def->parameters.size(), 2u);
    EXPECT_STREQ(def->parameters[FixedSymbolize("u_amount")].c_str(), "f32");

    def->scope = FixedSymbolize("level");
    // Ownership passes to the manager here, so the scope is set on the line before, while the
    // definition is still held.
    manager->requestResource(FixedSymbolize("glow"), def.release());
    std::unique_ptr<Shader::Def> other(defFrom(R"(<shader vertexProgram="tint.vsh" fragmentProgram="tint.fsh"/>)"));
    other->scope = FixedSymbolize("global");
    manager->requestResource(FixedSymbolize("aGlobalOne"), other.release());
    manager->processRequests();

    TiXmlElement root("root");
    manager->saveToXml(&root, FixedSymbolize("level"));
    const TiXmlElement* saved = root.FirstChildElement();
    ASSERT_NE(saved, nullptr);
    // The shader of scope "global" was loaded in the same pass and must not be saved with this
    // scope.
    EXPECT_EQ(saved->NextSiblingElement(), nullptr);
    // Paths are cut back to the part after the shaders folder, so they can be resolved again
    // against other folders. The u_ attributes come out by name, u_amount ahead of u_tint,
    // although the element had them the other way round.
    EXPECT_EQ(KRN::Test::attributesOf(saved), "name=glow\nvertexProgram=tint.vsh\nfragmentProgram=fx/glow.fsh\n"
                                              "gshShader=fx/glow.gsh\nu_amount=f32\nu_tint=color4f\n");
}

TEST_F(ShaderTest, RequestedAgainKeepsItsProgram)
{
    const char* xml = R"(<shader vertexProgram="tint.vsh" fragmentProgram="tint.fsh"/>)";
    manager->requestResource(FixedSymbolize("kept"), defFrom(xml));
    manager->processRequests();
    Shader* shader = manager->getIfLoaded(FixedSymbolize("kept"));
    ASSERT_NE(shader, nullptr);
    const uint32_t program = shader->program();
    // A second definition with the same content: the pass must keep the object and its GL program,
    // so pointers and program numbers held elsewhere stay valid.
    manager->requestResource(FixedSymbolize("kept"), defFrom(xml));
    manager->processRequests();
    EXPECT_EQ(manager->getIfLoaded(FixedSymbolize("kept")), shader);
    EXPECT_EQ(shader->program(), program);

    manager->processRequests(); // not requested any more: gone with its GL objects
    EXPECT_EQ(manager->getIfLoaded(FixedSymbolize("kept")), nullptr);
    EXPECT_FALSE(glIsProgram(program));
}

// Runs outside the GL fixture, so creating, cloning and printing parameters has to work without a
// context having been set up. The table pairs a kind with the text of its default value, and a
// clone must print the same.
TEST(ShaderParameters, EveryKindHasItsDefaultAndText)
{
    struct Case {
        int32_t type;
        const char* text;
    };
    const Case cases[] = {{PropertyType::Bool, "false"},
                          {PropertyType::I32, "0"},
                          {PropertyType::U32, "0"},
                          {PropertyType::F32, "0.0"},
                          {PropertyType::Color4f, "1.0 1.0 1.0 1.0"},
                          {PropertyType::V3f, "1.0 1.0 1.0"},
                          {PropertyType::V2f, "1.0 1.0"},
                          {PropertyType::V4f, "1.0 1.0 1.0 1.0"},
                          {PropertyType::M44f, ""},
                          {PropertyType::V2fArray, "0.0 0.0"},
                          {PropertyType::F32Array, "1.0"}};
    for (const Case& c : cases) {
        std::unique_ptr<Shader::ParameterBase> p(Shader::createParameter(c.type));
        ASSERT_NE(p, nullptr) << c.type;
        EXPECT_EQ(p->typeId(), c.type);
        EXPECT_EQ(p->location(), -1);
        // Prefilled so that the empty text expected for M44f proves that getString() wrote a
        // terminator instead of leaving the buffer alone.
        char text[80] = "junk";
        p->getString(text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.type;
        std::unique_ptr<Shader::ParameterBase> copy(p->clone());
        copy->getString(text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.type;
    }
    // Property types without a shader parameter give null, which is why the "i8" attribute in the
    // first test added nothing.
    for (int32_t type : {int32_t(PropertyType::I8), int32_t(PropertyType::U64), int32_t(PropertyType::M23f),
                         int32_t(PropertyType::V2bool), int32_t(PropertyType::String)})
        EXPECT_EQ(Shader::createParameter(type), nullptr) << type;

    std::unique_ptr<Shader::ParameterBase> matrix(Shader::createParameter(PropertyType::M33f));
    EXPECT_EQ(*matrix->valueAs<M33f>(), M33f(1.0f));
    // The requested type is checked against the stored one, so a mismatch gives null and not a
    // reinterpreted matrix.
    EXPECT_EQ(matrix->valueAs<float>(), nullptr);

    std::unique_ptr<Shader::ParameterBase> points(Shader::createParameter(PropertyType::V2fArray));
    // Commas separate the elements and spaces the components, giving two points. They replace the
    // single 0 0 element that the array starts with.
    points->setString("1 2, 3 4");
    EXPECT_EQ(*points->valueAs<std::vector<V2f>>(), (std::vector<V2f>{{1, 2}, {3, 4}}));
}

} // namespace
