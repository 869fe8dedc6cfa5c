#include "common/FrameDriver.h"

#include "Korrin/Korrin.h"
#include "platform/os/System.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace KRN::Test {

namespace {

double fakeNow = 0.0;
bool running = false;

double fakeTime() { return fakeNow; }

// A drawn frame ends in the buffer swap, after which the back buffer holds
// no defined picture (under Mesa, an older frame's). So the picture is kept
// aside just before the swap and put back after it: a test reading the back
// buffer reads the frame the player was shown. The copy lives only within
// one frame() call, so no GL name outlives its context.
class PictureKeeper {
public:
    void keep()
    {
        if (!glBlitFramebuffer || !glGenFramebuffers)
            return;
        // The whole drawable, which the viewport may only be a part of.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint scissor[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        m_width = std::max(viewport[0] + viewport[2], scissor[0] + scissor[2]);
        m_height = std::max(viewport[1] + viewport[3], scissor[1] + scissor[3]);
        if (m_width <= 0 || m_height <= 0)
            return;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_bound);
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        copy();
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_bound));
    }

    void putBack()
    {
        if (!m_fbo)
            return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        copy();
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_bound));
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_colour);
        m_fbo = m_colour = 0;
    }

private:
    void copy()
    {
        // The scissor test would clip the copy to the game's last viewport.
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
    }

    GLuint m_fbo = 0;
    GLuint m_colour = 0;
    GLint m_bound = 0;
    GLint m_width = 0;
    GLint m_height = 0;
};

} // namespace

void FrameDriver::restart()
{
    // From zero each time: the same sums, so the same ticks per frame,
    // whatever ran before in the process.
    fakeNow = 0.0;
    System::setTimeSource(&fakeTime);
    running = true;
    the<Korrin>()->startClocks();
}

void FrameDriver::frame(bool draw)
{
    if (!running)
        restart();
    fakeNow += FRAME_DURATION;
    if (!draw) {
        the<Korrin>()->frame(false);
        return;
    }
    PictureKeeper picture;
    const Korrin::StepObserver previous = Korrin::currentStepObserver();
    Korrin::setStepObserver([&picture, previous](const char* step) {
        if (previous)
            previous(step);
        if (std::strcmp(step, "RenderContext::postDraw") == 0)
            picture.keep();
    });
    the<Korrin>()->frame(true);
    Korrin::setStepObserver(previous);
    picture.putBack();
}

void FrameDriver::frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

void FrameDriver::stop()
{
    System::setTimeSource(nullptr);
    running = false;
}

double FrameDriver::now() { return fakeNow; }

} // namespace KRN::Test
