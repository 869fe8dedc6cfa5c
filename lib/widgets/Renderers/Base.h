#pragma once

#include "widgets/Structures.h"

namespace Widgets {

struct Font;
struct Texture;

namespace Renderer {

// A renderer that draws controls into textures of their own and reuses them
// until they change.
class ICacheToTexture {
public:
    virtual ~ICacheToTexture() = default;
    virtual void CreateControlCacheTexture(Controls::Base* control) = 0;
    virtual void SetupCacheTexture(Controls::Base* control) = 0;
    virtual void FinishCacheTexture(Controls::Base* control) = 0;
    virtual void DrawCachedControlTexture(Controls::Base* control) = 0;
};

// The drawing interface of the toolkit. Positions are relative to the render
// offset, which the render walk keeps at the canvas position of the control
// being drawn; the clip region is in canvas pixels. Drawing itself does
// nothing here: the engine renderer does it.
class Base {
public:
    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
    virtual ~Base() = default;

    virtual void Begin() {}
    virtual void End() {}
    virtual void SetDrawColor(Color) {}
    virtual void DrawLine(int, int, int, int) {}
    virtual void DrawFilledRect(Rect) {}
    virtual void StartClip() {}
    virtual void EndClip() {}
    virtual void LoadTexture(Texture*) {}
    virtual void FreeTexture(Texture*) {}
    // The four floats are the texture coordinates left, top, right, bottom.
    virtual void DrawTexturedRect(Texture*, Rect, float, float, float, float) {}
    virtual void DrawMaterialRect(Texture*, const char*, Rect, float, float, float, float) {}
    virtual void DrawMissingImage(Rect rect);
    virtual ICacheToTexture* GetCTT() { return nullptr; }
    virtual void LoadFont(Font*) {}
    virtual void FreeFont(Font*) {}
    virtual void DrawLinedRect(Rect rect);
    virtual void DrawPixel(int x, int y);
    virtual void DrawShavedCornerRect(Rect rect, bool slight = false);
    virtual Point MeasureText(Font*, const String&) { return Point(); }
    virtual void RenderText(Font*, Point, const String&) {}

    // Offset, then scale, rounded up.
    void Translate(int& x, int& y);
    void Translate(Rect& rect);

    void SetClipRegion(Rect rect) { m_clipRegion = rect; }
    // Intersects the clip region with a rectangle of rect's size at the render
    // offset (rect's own position is not used).
    void AddClipRegion(Rect rect);
    const Rect& ClipRegion() const { return m_clipRegion; }
    bool ClipRegionVisible() const { return m_clipRegion.w > 0 && m_clipRegion.h > 0; }

    void SetRenderOffset(const Point& offset) { m_renderOffset = offset; }
    void AddRenderOffset(const Rect& rect)
    {
        m_renderOffset.x += rect.x;
        m_renderOffset.y += rect.y;
    }
    const Point& GetRenderOffset() const { return m_renderOffset; }

    void SetScale(float scale) { m_scale = scale; }
    float Scale() const { return m_scale; }

private:
    Point m_renderOffset;
    Rect m_clipRegion;
    float m_scale = 1.0f;
};

} // namespace Renderer

} // namespace Widgets
