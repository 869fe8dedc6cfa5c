/*
 * Opens one small hidden window per process on demand and keeps its OpenGL context for the tests
 * that follow. The window and the outcome of opening it live in one shared state, which ensure
 * fills and release resets; describe and resize go through ensure first. The GLTest fixture calls
 * it before and after each case, so a case starts with a current context.
 */
#include "common/GLTestContext.h"

#include <GL/glew.h>
#include <SFML/Window.hpp>

#include <cstdlib>

namespace KRN::Test {

namespace {

struct ContextState {
    // Never destroyed: tearing down the X connection from a static destructor
    // races the GL driver's own clean-up at exit.
    sf::Window* window = nullptr;
    bool tried = false;
    std::string error;
};

ContextState& state()
{
    static ContextState s;
    return s;
}

} // namespace

// Opening is tried once: a failure is remembered and returned by later calls until release resets
// the state.
bool GLTestContext::ensure(std::string* error)
{
    ContextState& s = state();
    if (!s.tried) {
        s.tried = true;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            // SFML aborts the process when it cannot open the display.
            s.error = "no display (run under xvfb-run)";
            if (error)
                *error = s.error;
            return false;
        }
        s.window = new sf::Window(sf::VideoMode(64, 64), "Korrin GL test", sf::Style::None,
                                  sf::ContextSettings(24, 8, 0, 2, 1));
        if (!s.window->isOpen()) {
            s.error = "no window could be opened (no display? run under xvfb-run)";
        } else {
            s.window->setVisible(false);
            if (!s.window->setActive(true)) {
                s.error = "the GL context could not be made current";
            } else {
                // Makes GLEW load entry points the driver does not advertise as extensions; it has
                // to be set before glewInit.
                glewExperimental = GL_TRUE;
                GLenum result = glewInit();
                if (result != GLEW_OK)
                    s.error = std::string("glewInit failed: ") +
                              reinterpret_cast<const char*>(glewGetErrorString(result));
                else if (!GLEW_VERSION_2_1)
                    s.error = "the context does not offer OpenGL 2.1";
            }
        }
    }
    // Done on each call, since a test may have made another context current meanwhile.
    if (s.error.empty() && s.window)
        s.window->setActive(true);
    // On success this clears the caller's string.
    if (error)
        *error = s.error;
    return s.error.empty();
}

std::string GLTestContext::describe()
{
    if (!ensure())
        return state().error;
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("?");
    };
    return text(GL_RENDERER) + " / " + text(GL_VERSION) + " / " + text(GL_VENDOR);
}

bool GLTestContext::resize(unsigned width, unsigned height)
{
    if (!ensure())
        return false;
    sf::Window* window = state().window;
    window->setSize(sf::Vector2u(width, height));
    sf::Event event;
    while (window->pollEvent(event)) {
    }
    // The driver takes the drawable's new size at the next swap.
    window->display();
    window->setActive(true);
    return true;
}

void GLTestContext::release()
{
    ContextState& s = state();
    delete s.window;
    // Clearing tried lets the next ensure open a new window.
    s = ContextState();
}

void GLTest::SetUp()
{
    std::string error;
    ASSERT_TRUE(GLTestContext::ensure(&error)) << error;
    // Each glGetError call takes one flag off, so errors left from before are drained until none
    // remains and cannot be blamed on this case.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GLTest::TearDown()
{
    // Besides checking, this makes the shared window's context current, so the resets below reach
    // it even when the case switched to another.
    if (!GLTestContext::ensure())
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Only selects the matrix stack; the matrices a case loaded stay as they are.
    glMatrixMode(GL_MODELVIEW);
}

} // namespace KRN::Test
