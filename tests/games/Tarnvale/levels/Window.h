#pragma once

// A level played in a window of a size players have, its frames read back
// box by box, only where a case looks: pixels counted from the left and the
// bottom.
#include "common/GLTestContext.h"
#include "games/Tarnvale/levels/Walkthrough.h"

#include <GL/glew.h>

#include <algorithm>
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

// The pixels of a box of the frame drawn last, read back when made: RGBA
// bytes, asked for in window pixels. A pixel outside the box fails the case
// and reads as black.
class Pixels {
public:
    explicit Pixels(const Box& box) : m_box(box)
    {
        if (box.x1 <= box.x0 || box.y1 <= box.y0) {
            m_box = {0, 0, 0, 0};
            return;
        }
        m_bytes.assign(std::size_t(box.area()) * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0, GL_RGBA, GL_UNSIGNED_BYTE, m_bytes.data());
    }
    const Box& box() const { return m_box; }
    bool holds(int x, int y) const { return x >= m_box.x0 && x < m_box.x1 && y >= m_box.y0 && y < m_box.y1; }
    const unsigned char* operator()(int x, int y) const
    {
        static const unsigned char none[4] = {0, 0, 0, 0};
        if (!holds(x, y)) {
            ADD_FAILURE() << "pixel " << x << ", " << y << " not read: the box read is " << m_box.x0 << ", "
                          << m_box.y0 << " to " << m_box.x1 << ", " << m_box.y1;
            return none;
        }
        return &m_bytes[(std::size_t(y - m_box.y0) * std::size_t(m_box.x1 - m_box.x0) + std::size_t(x - m_box.x0)) * 4];
    }

private:
    Box m_box;
    std::vector<unsigned char> m_bytes;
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

    // The next frame drawn; a case reads back the boxes it judges.
    void draw() { frame(true); }
    // The box's pixels of the frame drawn last, the part of it inside the window.
    Pixels read(const Box& box) const
    {
        return Pixels(Box{std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width()), std::min(box.y1, height())});
    }

    bool inside(const Box& b) const { return b.x0 >= 0 && b.y0 >= 0 && b.x1 <= width() && b.y1 <= height() && b.area() > 0; }

private:
    WindowSize m_size{64, 36};
};

} // namespace KRN::Test
