#pragma once

#include <string>

// The toolkit's small value types. Text is narrow, one byte per character:
// the toolkit draws single-byte characters only; wide text exists while
// characters are typed and in Utility::Format.

namespace Widgets {

using String = std::string;
using UnicodeString = std::wstring;

namespace Controls {
class Base;
}

struct Point {
    constexpr Point(int x_ = 0, int y_ = 0) : x(x_), y(y_) {}
    bool operator==(const Point&) const = default;
    Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
    Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }

    int x;
    int y;
};

struct Rect {
    constexpr Rect(int x_ = 0, int y_ = 0, int w_ = 0, int h_ = 0) : x(x_), y(y_), w(w_), h(h_) {}
    bool operator==(const Rect&) const = default;

    int x;
    int y;
    int w;
    int h;
};

// Top, bottom, left, right: the constructor takes them in that order too.
struct Margin {
    constexpr Margin(int top_ = 0, int bottom_ = 0, int left_ = 0, int right_ = 0)
        : top(top_), bottom(bottom_), left(left_), right(right_)
    {
    }
    bool operator==(const Margin&) const = default;

    int top;
    int bottom;
    int left;
    int right;
};

using Padding = Margin;

struct Color {
    constexpr Color(unsigned char r_ = 255, unsigned char g_ = 255, unsigned char b_ = 255, unsigned char a_ = 255)
        : r(r_), g(g_), b(b_), a(a_)
    {
    }
    bool operator==(const Color&) const = default;

    // Every channel, alpha too, scaled and truncated to a byte.
    Color operator*(float f) const;

    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

// Names of textures, skins and fonts.
class TextObject {
public:
    TextObject() = default;
    TextObject(const String& text) : m_text(text) {}
    TextObject(const char* text) : m_text(text ? text : "") {}

    const String& Get() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    bool operator==(const TextObject&) const = default;

private:
    String m_text;
};

// Dock and alignment flags. KeepWidth: a Top or Bottom docked control keeps
// its own width instead of spanning the area; KeepHeight the same for Left
// and Right.
namespace Pos {
enum {
    None = 0,
    Left = 1 << 1,
    Right = 1 << 2,
    Top = 1 << 3,
    Bottom = 1 << 4,
    CenterV = 1 << 5,
    CenterH = 1 << 6,
    Fill = 1 << 7,
    Center = CenterV | CenterH,
    KeepWidth = 1 << 8,
    KeepHeight = 1 << 9,
};
}

} // namespace Widgets
