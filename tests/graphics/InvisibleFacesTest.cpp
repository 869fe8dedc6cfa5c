// Which faces the renderer may leave out: those that would change no pixel.
#include "graphics/Renderer.h"
#include "graphics/Shader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace KRN;

namespace {

// One fragment source and the answer expected for it; what describes the case in test output.
struct FragmentCase {
    const char* what;
    const char* source;
    bool scaled;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FragmentCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const FragmentCase& c, std::ostream* os) { *os << c.what; }

class FragmentScaledByBlendColor : public testing::TestWithParam<FragmentCase> {};

// The source is handed over as text and no program is built here, so cases may use undeclared
// names such as tex.
TEST_P(FragmentScaledByBlendColor, OnlyAProductEndingInTheBlendColour)
{
    EXPECT_EQ(Shader::scalesByBlendColor(GetParam().source), GetParam().scaled);
}

// The first three cases must be accepted: the blend colour is the last factor of the one value
// written. The rest must be refused, even a .rgba swizzle that would give the same colour, so the
// check has to say no to forms it does not recognise. In a + b * u_blendcolor, for example, a
// would remain when the blend colour is zero.
INSTANTIATE_TEST_SUITE_P(
    Sources, FragmentScaledByBlendColor,
    testing::Values(
        FragmentCase{"the blend colour alone", "uniform vec4 u_blendcolor;\nvoid main() { gl_FragColor = u_blendcolor; }",
                     true},
        FragmentCase{"texture times blend colour, comments about",
                     "// gl_FragColor = vec4(1.0);\nuniform sampler2D u_texture; uniform vec4 u_blendcolor;\n"
                     "varying vec2 v_texcoord;\nvoid main()\n{\n    /* a + b */ gl_FragColor = "
                     "texture2D(u_texture, v_texcoord) * u_blendcolor;\n}\n",
                     true},
        FragmentCase{"a mix among the factors", "void main() { gl_FragColor = tex * mix(a, b, clamp(t, 0.0, 1.0)) * "
                                                "u_blendcolor; }",
                     true},
        FragmentCase{"a sum outside parentheses", "void main() { gl_FragColor = a + b * u_blendcolor; }", false},
        FragmentCase{"a swizzle of the blend colour", "void main() { gl_FragColor = tex * u_blendcolor.rgba; }", false},
        FragmentCase{"blend colour not last", "void main() { gl_FragColor = u_blendcolor * tex; }", false},
        FragmentCase{"a second write", "void main() { gl_FragColor = tex * u_blendcolor; gl_FragColor.a = 1.0; }",
                     false},
        FragmentCase{"a compound write", "void main() { gl_FragColor *= u_blendcolor; }", false},
        FragmentCase{"a preprocessor line", "#define B u_blendcolor\nvoid main() { gl_FragColor = tex * u_blendcolor; }",
                     false},
        FragmentCase{"fragment data", "void main() { gl_FragColor = u_blendcolor; gl_FragData[1] = tex; }", false},
        FragmentCase{"a vec4 built with alpha 1", "void main() { gl_FragColor = vec4(c.rgb * u_blendcolor.rgb, 1.0); }",
                     false},
        FragmentCase{"no write", "void main() { }", false},
        FragmentCase{"an unfinished statement", "void main() { gl_FragColor = tex * u_blendcolor", false}));

// Here scaled is an input, the answer the shader check would give, and nothing is the expected
// result.
struct BlendCase {
    const char* what;
    float alpha;
    RenderTarget::MaterialState material;
    bool scaled;
    bool nothing;
};

void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.what; }

// Sets just the four fields the cases vary; the others keep the defaults of MaterialState.
RenderTarget::MaterialState blending(uint32_t src, uint32_t dst, bool on = true, bool rtt = false)
{
    RenderTarget::MaterialState state;
    state.enableBlending = on;
    state.srcBlendFactor = src;
    state.dstBlendFactor = dst;
    state.rtt = rtt;
    return state;
}

// OpenGL's values for these factors.
constexpr uint32_t Zero = 0, One = 1, SrcAlpha = 0x0302, OneMinusSrcAlpha = 0x0303, DstColor = 0x0306;

class FaceDrawsNothing : public testing::TestWithParam<BlendCase> {};

// Blending computes source * srcFactor + destination * dstFactor. With alpha 0, SrcAlpha and
// OneMinusSrcAlpha this is source * 0 + destination * 1, so the pixel stays as it was.
TEST_P(FaceDrawsNothing, OnlyWhenTheBlendEquationKeepsTheDestination)
{
    const BlendCase& c = GetParam();
    EXPECT_EQ(Renderer::drawsNothing(c.alpha, c.material, c.scaled), c.nothing);
}

// Alpha has no tolerance: 0.001 already counts as drawing, while negative values count as 0. When
// the shader ignores the blend colour, its output alpha may be anything. One as source factor can
// still add colour, Zero as destination factor erases the pixel, and DstColor multiplies the pixel
// by itself.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceDrawsNothing,
    testing::Values(BlendCase{"alpha 0, plain alpha blending", 0.0f, blending(SrcAlpha, OneMinusSrcAlpha), true, true},
                    BlendCase{"alpha 0, additive", 0.0f, blending(SrcAlpha, One), true, true},
                    BlendCase{"alpha below 0", -0.5f, blending(SrcAlpha, OneMinusSrcAlpha), true, true},
                    BlendCase{"a trace of alpha", 0.001f, blending(SrcAlpha, OneMinusSrcAlpha), true, false},
                    BlendCase{"shader ignores the blend colour", 0.0f, blending(SrcAlpha, OneMinusSrcAlpha), false,
                              false},
                    BlendCase{"blending off", 0.0f, blending(SrcAlpha, OneMinusSrcAlpha, false), true, false},
                    BlendCase{"render-to-texture blending", 0.0f, blending(SrcAlpha, OneMinusSrcAlpha, true, true),
                              true, false},
                    BlendCase{"source taken whole", 0.0f, blending(One, OneMinusSrcAlpha), true, false},
                    BlendCase{"destination dropped", 0.0f, blending(SrcAlpha, Zero), true, false},
                    BlendCase{"destination multiplied", 0.0f, blending(SrcAlpha, DstColor), true, false}));

} // namespace
