#pragma once

// A level played in a window of a size players have, its frames read back
// whole: pixels counted from the left and the bottom.
#include "common/GLTestContext.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include <GL/glew.h>

#include <ostream>
#include <string>
#include <vector>

namespace KRN::Test {

struct WindowSize {
    int width;
    int height;
};

inline void PrintTo(const WindowSize& size, std::ostream* os) { *os << size.width << " x " << size.height; }

// "1280x720", for a case's name.
inline std::string windowSizeName(const ::testing::TestParamInfo<WindowSize>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// A box in window pixels, from the left and the bottom; x1 and y1 past its
// last column and row.
struct Box {
    int x0, y0, x1, y1;
    int area() const { return (x1 - x0) * (y1 - y0); }
};

class LevelInWindow : public LevelPlay {
protected:
    // The window's size for the case.
    virtual WindowSize window() const { return {1280, 720}; }

    // The window takes its size before any level starts: a level lays its
    // cameras and its HUD out for the window it starts in.
    void SetUp() override
    {
        LevelPlay::SetUp();
        if (HasFatalFailure())
            return;
        m_size = window();
        ASSERT_TRUE(GLTestContext::resize(unsigned(m_size.width), unsigned(m_size.height)));
        Singleton<RenderContext>::instance()->setWindowSize(V2u(unsigned(m_size.width), unsigned(m_size.height)));
    }
    void TearDown() override
    {
        LevelPlay::TearDown();
        GLTestContext::resize(64, 64);
    }

    int width() const { return m_size.width; }
    int height() const { return m_size.height; }

    // The next frame drawn and read back whole.
    void drawAndRead()
    {
        frame(true);
        m_pixels.assign(std::size_t(width()) * std::size_t(height()) * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width(), height(), GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    const unsigned char* pixel(int x, int y) const
    {
        return &m_pixels[(std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4];
    }
    const std::vector<unsigned char>& pixels() const { return m_pixels; }

    bool inside(const Box& b) const { return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= width() && b.y1 <= height() && b.area() > 0; }

private:
    WindowSize m_size{64, 36};
    std::vector<unsigned char> m_pixels;
};

} // namespace KRN::Test
