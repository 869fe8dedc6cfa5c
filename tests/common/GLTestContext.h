#pragma once

#include <gtest/gtest.h>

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
};

// Base fixture for GL tests: fails (does not skip) without a context, and
// leaves the basic bindings as a fresh context has them.
class GLTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace KRN::Test
