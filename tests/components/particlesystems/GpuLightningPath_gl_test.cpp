// Lightning between two nodes, drawn through "camera1" and read back.
#include "components/rendering/RenderingTest.h"

#include "components/particlesystems/GpuEffects.h"
#include "components/particlesystems/GpuLightningPath.h"

using namespace KRN;
using KRN::Test::RenderingGL;

namespace {

// Fixture for the lightning bolts: a strip of vertices is built when the component loads, and the
// shader places it between the node and its target from uniforms sent before each draw. The tests
// check the strip's size and limits, the direction sent to the shader, the cases in which nothing
// is submitted, and at last the pixels. The strip is fixed at load, while the subdivision uniform
// follows later changes.
class LightningGL : public RenderingGL {
protected:
    GpuLightningPath* lightning(const char* xml) { return loadRenderer<GpuLightningPath>(xml); }
};

TEST_F(LightningGL, TheStripHasTwoVerticesPerCut)
{
    struct Case {
        int subdivisions;
        size_t vertices;
    };
    // The count is 2 * (subdivisions + 1), since n pieces have n + 1 cuts: 120 gives 242 and 0
    // leaves a single cut. A negative count gives an empty strip.
    for (const Case c : {Case{120, 242}, Case{1, 4}, Case{0, 2}, Case{-3, 0}}) {
        SCOPED_TRACE(c.subdivisions);
        const std::string xml = "<node name=\"bolt\"><GpuLightningPath subdivisions=\"" +
                                std::to_string(c.subdivisions) + "\"/></node>";
        GpuLightningPath* bolt = lightning(xml.c_str());
        ASSERT_NE(bolt, nullptr);
        EXPECT_STREQ(bolt->material().c_str(), "lightningLinesMaterial");
        const auto& strip = bolt->stripVertices();
        ASSERT_EQ(strip.size(), c.vertices);
        // The strip runs from x = 0 to 1 with y = -0.5 and 0.5 at each cut. A start and an end
        // both exist only from two cuts on, and front() needs a strip that is not empty.
        if (c.vertices >= 4) {
            EXPECT_EQ(V2f(strip.front()), V2f(0.0f, -0.5f));
            EXPECT_EQ(V2f(strip[1]), V2f(0.0f, 0.5f));
            EXPECT_NEAR(strip.back().x, 1.0f, 1e-5f);
            EXPECT_EQ(strip.back().y, 0.5f);
        }
        // The next case loads a node of the same name.
        NodeManager::destroy(bolt->owner(), false);
    }
}

TEST_F(LightningGL, CountsFromTheLevelAreBoundedWithALogLine)
{
    // The capture has to exist before the load, because the limits are applied and logged while
    // the component loads.
    KRN::Test::LogCapture log;
    GpuLightningPath* bolt = lightning(R"(<node name="bolt">)"
                                       R"(<GpuLightningPath subdivisions="2147483647" instanceCount="4294967295"/></node>)");
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->subdivisions(), GpuLightningPath::MaxSubdivisions);
    // 2 * 4096 + 2 = 8194 vertices. The bound has to come before the strip is sized, as doubling
    // 2147483647 does not fit an int.
    EXPECT_EQ(bolt->stripVertices().size(), size_t(2 * GpuLightningPath::MaxSubdivisions + 2));
    EXPECT_EQ(bolt->instanceCount(), GpuEffects::MaxInstances);
    EXPECT_NE(log.text().find("subdivisions 2147483647 is more than 4096"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("instanceCount 4294967295 is more than"), std::string::npos) << log.text();
    // At the limits nothing changes.
    bolt->setSubdivisions(GpuLightningPath::MaxSubdivisions);
    bolt->setInstanceCount(GpuEffects::MaxInstances);
    EXPECT_EQ(bolt->subdivisions(), GpuLightningPath::MaxSubdivisions);
    EXPECT_EQ(bolt->instanceCount(), GpuEffects::MaxInstances);
    // The bolts blend: they are drawn in the transparent pass.
    EXPECT_TRUE(bolt->transparent());
}

TEST_F(LightningGL, TheShaderGetsTheWayToTheTargetAndItsNormal)
{
    load(R"(<node name="target" position="3 4"/>)");
    GpuLightningPath* bolt = lightning(R"(<node name="bolt"><GpuLightningPath target="target" subdivisions="8"/></node>)");
    ASSERT_NE(bolt, nullptr);
    ASSERT_NE(bolt->targetNode(), nullptr);
    const GLuint program = bolt->materialInUse()->shader()->program();
    glUseProgram(program);
    // Changed after the strip was built for 8, to tell the uniform from the vertices: the shader
    // gets 30, the strip keeps 2 * 8 + 2 = 18.
    bolt->setSubdivisions(30);
    bolt->onPreRender();
    float dir[4] = {};
    GLint subdivisions = 0;
    glGetUniformfv(program, glGetUniformLocation(program, "u_mainDir"), dir);
    glGetUniformiv(program, glGetUniformLocation(program, "u_subdivisions"), &subdivisions);
    glUseProgram(0);
    // The first pair is the way to the target in full length. The second is its unit normal (-y,
    // x) / length: (-4, 3) / 5 = (-0.8, 0.6).
    EXPECT_EQ(std::vector<float>(dir, dir + 4), (std::vector<float>{3, 4, -0.8f, 0.6f}));
    EXPECT_EQ(subdivisions, 30);
    EXPECT_EQ(bolt->stripVertices().size(), 18u) << "the strip stays as built";
    // A reset does not rebuild the strip for the new count of 30 either.
    bolt->reset();
    EXPECT_EQ(bolt->stripVertices().size(), 18u);
}

TEST_F(LightningGL, NoTargetOrATargetOnTheNodeDrawsNothing)
{
    load(R"(<node name="here" position="5 5"/>)");
    const char* cases[] = {
        R"(<node name="a"><GpuLightningPath/></node>)",
        R"(<node name="b"><GpuLightningPath target="nowhere"/></node>)",
        R"(<node name="c" position="5 5"><GpuLightningPath target="here"/></node>)",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        GpuLightningPath* bolt = lightning(xml);
        ASSERT_NE(bolt, nullptr);
        V4f dir;
        // No name, a name that matches no node, and a target at distance zero, which has no
        // direction to take a normal from, all end in false.
        EXPECT_FALSE(bolt->mainDir(&dir));
        EXPECT_TRUE(registeredFrame(camera).empty());
        NodeManager::destroy(bolt->owner(), false);
    }
}

TEST_F(LightningGL, BoltsLightThePixelsBetweenNodeAndTarget)
{
    load(R"(<node name="target" layer="main" position="20 0"/>)");
    GpuLightningPath* bolt = lightning(R"(<node name="bolt" layer="main" position="-20 0"><GpuLightningPath )"
                                       R"(target="target" instanceCount="4" subdivisions="40" size="40 40"/></node>)");
    ASSERT_NE(bolt, nullptr);
    frame();
    // Every column between the two ends holds a lit pixel near the line; far above and below it stays dark.
    int columns = 0;
    // Columns 14 to 50 are 37, which is the count expected below if none is dark.
    for (int x = 14; x <= 50; ++x) {
        bool lit = false;
        // Bolts stray from the straight line, so a lit pixel within 10 rows of the middle row 32
        // is enough.
        for (int y = 22; y <= 42; ++y)
            lit = lit || at(x, y)[0] > 0;
        columns += lit ? 1 : 0;
    }
    EXPECT_EQ(columns, 37);
    EXPECT_EQ(at(32, 60)[0], 0);
    EXPECT_EQ(at(32, 3)[0], 0);
    EXPECT_EQ(at(3, 32)[0], 0) << "nothing before the node";
    EXPECT_EQ(at(60, 32)[0], 0) << "nothing past the target";
}

} // namespace
