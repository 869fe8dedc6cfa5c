#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace KRN::Test {

// One hidden SFML window per test process with an OpenGL 2.1 context (24-bit
// depth, 8-bit stencil), made current on the calling thread, with GLEW's
// entry points loaded. Tests that use it live in *_gl_test.cpp files, which
// run under Xvfb (Mesa llvmpipe) when there is no display.
class GLTestContext {
public:
    // Creates the context on first use and makes it current; false, with the
    // reason in `error`, when no context can be had.
    static bool ensure(std::string* error = nullptr);
    // Renderer, version and vendor strings, for failure messages.
    static std::string describe();
    // The window's drawable becomes that many pixels (64 x 64 at start); the
    // back buffer's content is lost. A case that grows it shrinks it back.
    static bool resize(unsigned width, unsigned height);
    // Closes the window, so that the GL objects live only as long as the
    // contexts a case opens itself, as in the game; the next ensure() opens
    // it again.
    static void release();
};

// Base fixture for GL tests: fails (does not skip) without a context, and
// leaves the basic bindings as a fresh context has them.
// A pixel read back as red, green, blue and alpha, and the colours tests draw in.
using Pixel = std::array<int, 4>;
inline constexpr Pixel Black{0, 0, 0, 255}, White{255, 255, 255, 255}, Red{255, 0, 0, 255},
    Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, Yellow{255, 255, 0, 255};

class GLTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace KRN::Test
