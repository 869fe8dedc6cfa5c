// The renderer's offset, scale and clip arithmetic, its outlined shapes, the
// skin's defaults, and the render walk over a tree of controls.
#include "WidgetsTestSupport.h"

#include "widgets/Colors.h"
#include "widgets/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Widgets;
using WidgetsTest::RecordingRenderer;
using WidgetsTest::RecordingSkin;

namespace {

// Shared by the controls and the caching renderer, so that their steps appear in one order. It
// outlives the single test, so every test that reads it empties it first.
std::vector<std::string> renderLog;

// Fills its render bounds and writes down its drawing steps.
struct Painted : Controls::Base {
    // The bounds are relative to the parent, and a null parent makes a root. The steps below only
    // write to the log and do not call the base class.
    Painted(Controls::Base* parent, std::string name_, Rect bounds) : Controls::Base(parent), name(std::move(name_))
    {
        SetBounds(bounds);
    }
    void Think() override { renderLog.push_back(name + " think"); }
    void RenderUnder(Skin::Base*) override { renderLog.push_back(name + " under"); }
    void Render(Skin::Base* skin) override
    {
        renderLog.push_back(name + " render");
        // The rectangle is in the control's own coordinates. The renderer adds its offset, so the
        // recorded rectangles show where on the canvas the walk had got to.
        skin->GetRender()->DrawFilledRect(GetRenderBounds());
    }
    void RenderOver(Skin::Base*) override { renderLog.push_back(name + " over"); }

    std::string name;
};

// A renderer that caches controls in textures of their own.
struct CachingRenderer : RecordingRenderer, Renderer::ICacheToTexture {
    // Returning itself here is what makes a control marked for caching take the cached path. The
    // four steps only log their call, since the order is all that is tested.
    Renderer::ICacheToTexture* GetCTT() override { return this; }
    void CreateControlCacheTexture(Controls::Base*) override { renderLog.push_back("create"); }
    void SetupCacheTexture(Controls::Base*) override { renderLog.push_back("setup"); }
    void FinishCacheTexture(Controls::Base*) override { renderLog.push_back("finish"); }
    void DrawCachedControlTexture(Controls::Base*) override { renderLog.push_back("draw cached"); }
};

class RenderWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderLog.clear();
        skin.SetRender(&renderer);
        root.SetSkin(&skin);
        // The walk narrows the clip it finds, so a region as large as the root has to be there
        // from the start.
        renderer.SetClipRegion(Rect(0, 0, 100, 100));
    }

    RecordingRenderer renderer;
    RecordingSkin skin;
    // Declared last and so destroyed first, while the skin and the renderer it draws with still
    // exist.
    Painted root{nullptr, "root", Rect(0, 0, 100, 100)};
};

} // namespace

TEST(WidgetsRenderer, TranslateAddsTheOffsetThenScalesRoundingUp)
{
    struct Case {
        Point offset;
        float scale;
        Rect rect;
        Rect translated;
    };
    // At scale 1.5, (1 + 10) * 1.5 = 16.5 becomes 17 and the width 4.5 becomes 5; the offset is
    // added to the position only. Rounding goes up, not away from zero, so -1.5 becomes -1.
    const Case cases[] = {
        {{10, 20}, 1.0f, {1, 2, 3, 5}, {11, 22, 3, 5}},
        {{10, 20}, 1.5f, {1, 2, 3, 5}, {17, 33, 5, 8}},
        {{1, 0}, 1.25f, {2, 2, 1, 1}, {4, 3, 2, 2}},
        {{0, 0}, 0.5f, {-3, 3, 3, 1}, {-1, 2, 2, 1}},
    };
    for (const Case& c : cases) {
        RecordingRenderer renderer;
        renderer.SetRenderOffset(c.offset);
        renderer.SetScale(c.scale);
        int x = c.rect.x, y = c.rect.y;
        renderer.Translate(x, y);
        EXPECT_EQ(Point(x, y), Point(c.translated.x, c.translated.y)) << "scale " << c.scale;
        // The overload for rectangles has to agree with the one for points, or outlines and fills
        // of the same control would drift apart.
        Rect rect = c.rect;
        renderer.Translate(rect);
        EXPECT_EQ(rect, c.translated) << "scale " << c.scale;
    }
}

TEST(WidgetsRenderer, AddClipRegionIntersectsARectangleOfTheGivenSizeAtTheRenderOffset)
{
    struct Case {
        const char* name;
        Rect clip;
        Point offset;
        Rect rect;
        Rect clipped;
    };
    // rect's own position is never used.
    const Rect clip(10, 10, 50, 40);
    // With the left edge outside, the rectangle spans 5 to 25 and the clip begins at 10, so 15
    // remain. Cutting the width must leave the height alone, which the tall case shows with
    // unequal sides. A rectangle fully outside keeps a negative size: above the clip it is 5 - 10
    // = -5 high.
    const Case cases[] = {
        {"inside", clip, {20, 20}, {99, 99, 10, 5}, {20, 20, 10, 5}},
        {"left edge outside", clip, {5, 20}, {0, 0, 20, 5}, {10, 20, 15, 5}},
        {"left edge outside, tall", {10, 10, 100, 100}, {5, 20}, {0, 0, 50, 50}, {10, 20, 45, 50}},
        {"right edge outside", clip, {50, 20}, {0, 0, 20, 5}, {50, 20, 10, 5}},
        {"wider on both sides", clip, {0, 0}, {0, 0, 100, 100}, {10, 10, 50, 40}},
        {"above", clip, {20, 0}, {0, 0, 10, 5}, {20, 10, 10, -5}},
        {"right of it", clip, {70, 20}, {0, 0, 10, 5}, {70, 20, -10, 5}},
        {"no width", clip, {20, 20}, {0, 0, 0, 5}, {20, 20, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer;
        renderer.SetClipRegion(c.clip);
        renderer.SetRenderOffset(c.offset);

        renderer.AddClipRegion(c.rect);

        EXPECT_EQ(renderer.ClipRegion(), c.clipped);
        // Zero and negative sizes both count as not visible, so callers ask this instead of
        // testing the region for zero.
        EXPECT_EQ(renderer.ClipRegionVisible(), c.clipped.w > 0 && c.clipped.h > 0);
    }
}

TEST(WidgetsRenderer, OutlinesAreMadeOfOnePixelFilledRectangles)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*draw)(Renderer::Base&);
        std::vector<Rect> rects;
    };
    // The far edges lie at position plus size minus one: for {1, 2, 10, 6} the bottom line is at y
    // 7 and the right one at x 10. The slight shave leaves out just the four corner pixels. The
    // full one takes 2 off each end, so the top line is 10 - 4 = 6 wide, and sets one pixel
    // diagonally inside each corner. The order counts too, as the lists are compared in sequence.
    const Case cases[] = {
        {"lined", [](Renderer::Base& r) { r.DrawLinedRect(Rect(1, 2, 10, 6)); },
         {{1, 2, 10, 1}, {1, 7, 10, 1}, {1, 2, 1, 6}, {10, 2, 1, 6}}},
        {"pixel", [](Renderer::Base& r) { r.DrawPixel(3, 4); }, {{3, 4, 1, 1}}},
        {"slightly shaved", [](Renderer::Base& r) { r.DrawShavedCornerRect(Rect(0, 0, 10, 6), true); },
         {{1, 0, 8, 1}, {1, 5, 8, 1}, {0, 1, 1, 4}, {9, 1, 1, 4}}},
        {"shaved", [](Renderer::Base& r) { r.DrawShavedCornerRect(Rect(0, 0, 10, 6)); },
         {{1, 1, 1, 1}, {8, 1, 1, 1}, {1, 4, 1, 1}, {8, 4, 1, 1}, {2, 0, 6, 1}, {2, 5, 6, 1}, {0, 2, 1, 2},
          {9, 2, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer renderer;
        c.draw(renderer);
        EXPECT_EQ(renderer.rects, c.rects);
    }
}

TEST(WidgetsRenderer, AMissingImageIsARedRectangle)
{
    RecordingRenderer renderer;
    renderer.DrawMissingImage(Rect(1, 2, 3, 4));
    EXPECT_EQ(renderer.colors, (std::vector<Color>{Colors::Red}));
    EXPECT_EQ(renderer.rects, (std::vector<Rect>{{1, 2, 3, 4}}));
}

TEST(WidgetsRenderer, ATextureLoadsThroughTheRendererUnderItsName)
{
    RecordingRenderer renderer;
    Texture texture;
    texture.Load("defaultSkin", &renderer);
    EXPECT_EQ(texture.name.Get(), "defaultSkin");
    EXPECT_EQ(renderer.loadedTextures, (std::vector<Texture*>{&texture}));
    EXPECT_EQ(Point(texture.width, texture.height), Point(4, 4));
}

TEST(WidgetsSkin, TheDefaultFontIsTheEditorFontAndIsReleasedThroughTheRenderer)
{
    RecordingRenderer renderer;
    Font* font = nullptr;
    {
        // The skin lives in an inner block so that its destructor runs before the last check. The
        // renderer is declared outside because the skin still uses it on the way out.
        Skin::Base skin;
        font = skin.GetDefaultFont();
        EXPECT_EQ(font->facename, "editorFont");
        EXPECT_EQ(font->size, 10.0f);
        skin.SetDefaultFont("small", 8.0f);
        // The same Font object is changed in place, so pointers handed out earlier see the new
        // face and size.
        EXPECT_EQ(font->facename, "small");
        EXPECT_EQ(font->size, 8.0f);

        // With no renderer set there is nothing to release through, and the call has to get by
        // without one. The renderer set next is the one the destructor uses.
        skin.ReleaseFont(font);
        EXPECT_TRUE(renderer.freedFonts.empty());
        skin.SetRender(&renderer);
        EXPECT_EQ(skin.GetRender(), &renderer);
    }
    // The pointer is only compared, no longer read. A single entry means that the font was
    // released once.
    EXPECT_EQ(renderer.freedFonts, (std::vector<Font*>{font}));
}

TEST_F(RenderWalkTest, ChildrenDrawInListOrderAtTheirCanvasPositionsAndTheOffsetIsRestored)
{
    auto* panel = new Painted(&root, "panel", Rect(10, 20, 50, 50));
    new Painted(panel, "button", Rect(5, 5, 10, 10));
    auto* hidden = new Painted(&root, "hidden", Rect(0, 0, 10, 10));
    hidden->Hide();

    // No skin is passed in, so the root draws with the one set on it and hands that down to its
    // children.
    root.DoRender(nullptr);

    EXPECT_EQ(renderLog, (std::vector<std::string>{"root think", "root under", "root render", "panel think",
                                                   "panel under", "panel render", "button think", "button under",
                                                   "button render", "button over", "panel over", "root over"}));
    // Offsets add up on the way down: the button at (5, 5) in a panel at (10, 20) is filled at
    // (15, 25). The hidden control leaves no rectangle and does not even think.
    EXPECT_EQ(renderer.rects, (std::vector<Rect>{{0, 0, 100, 100}, {10, 20, 50, 50}, {15, 25, 10, 10}}));
    EXPECT_EQ(renderer.GetRenderOffset(), Point());
    EXPECT_EQ(renderer.ClipRegion(), Rect(0, 0, 100, 100));
}

TEST_F(RenderWalkTest, AChildOutsideItsParentsClipDrawsNothingAndGetsNoRenderOver)
{
    // It starts at x 120 while the root's clip ends at 100, so nothing of it is visible. It still
    // thinks and gets its under step, but the walk stops there and its child is not visited. The
    // offset has to be restored on this early way out too.
    auto* outside = new Painted(&root, "outside", Rect(120, 10, 20, 20));
    new Painted(outside, "inner", Rect(0, 0, 5, 5));

    root.DoRender(nullptr);

    EXPECT_EQ(renderLog, (std::vector<std::string>{"root think", "root under", "root render", "outside think",
                                                   "outside under", "root over"}));
    EXPECT_EQ(renderer.rects.size(), 1u);
    EXPECT_EQ(renderer.GetRenderOffset(), Point());
}

TEST_F(RenderWalkTest, AChildSetsItsClipToWhatOfItLiesInsideItsParentAndTheParentsClipReturnsForRenderOver)
{
    auto* panel = new Painted(&root, "panel", Rect(10, 10, 50, 50));
    new Painted(panel, "wide", Rect(-5, 30, 100, 10));

    root.DoRender(nullptr);

    // Each StartClip: root, panel, wide, then back to panel's, root's, and
    // root's restored own.
    ASSERT_EQ(renderer.clips.size(), 6u);
    EXPECT_EQ(renderer.clips[1].region, Rect(10, 10, 50, 50));
    // The control spans 5 to 105 on the canvas and its panel 10 to 60, so the clip becomes 10 to
    // 60. The offset stays at the control's own corner, x 5, or its drawing would slide to the
    // right by the part cut off.
    EXPECT_EQ(renderer.clips[2].region, Rect(10, 40, 50, 10));
    EXPECT_EQ(renderer.clips[2].offset, Point(5, 40));
    EXPECT_EQ(renderer.clips[3].region, Rect(10, 10, 50, 50));
    EXPECT_EQ(renderer.clips[4].region, Rect(0, 0, 100, 100));
    EXPECT_EQ(renderer.clips[5].region, Rect(0, 0, 100, 100));
}

TEST_F(RenderWalkTest, TheFocusHighlightFollowsTheControlsDrawing)
{
    auto* field = new Painted(&root, "field", Rect(10, 10, 20, 10));
    field->SetKeyboardInputEnabled(true);
    field->SetTabable(true);
    field->Focus();

    root.DoRender(nullptr);
    // Cleared before the assertion, which may end the test early, so that the global does not
    // point to a control of a finished test.
    KeyboardFocus = nullptr;

    ASSERT_EQ(skin.highlights.size(), 1u);
    EXPECT_EQ(skin.highlights[0].control, field);
    // The rectangle is in the field's own coordinates, so it starts at (0, 0) and not at (10, 10).
    EXPECT_EQ(skin.highlights[0].rect, Rect(0, 0, 20, 10));
}

TEST_F(RenderWalkTest, AControlWithASkinOfItsOwnDrawsItsSubtreeWithIt)
{
    RecordingRenderer otherRenderer;
    RecordingSkin other;
    other.SetRender(&otherRenderer);
    // Each renderer keeps a clip of its own, so the second one needs its region set as well. The
    // panel still lands at (10, 10) there: its position carries over to the other renderer.
    otherRenderer.SetClipRegion(Rect(0, 0, 100, 100));
    auto* panel = new Painted(&root, "panel", Rect(10, 10, 20, 20));
    panel->SetSkin(&other);
    new Painted(panel, "button", Rect(0, 0, 5, 5));

    root.DoRender(nullptr);

    EXPECT_EQ(renderer.rects.size(), 1u);
    EXPECT_EQ(otherRenderer.rects, (std::vector<Rect>{{10, 10, 20, 20}, {10, 10, 5, 5}}));
}

TEST(WidgetsCachedRender, ACachingRendererRedrawsACachedControlOnlyWhenItChanged)
{
    renderLog.clear();
    CachingRenderer renderer;
    RecordingSkin skin;
    skin.SetRender(&renderer);
    Painted root(nullptr, "root", Rect(0, 0, 100, 100));
    root.SetSkin(&skin);
    root.SetCacheToTexture();
    new Painted(&root, "child", Rect(10, 10, 20, 20));

    // The layout is done before the first render, so that the second one finds nothing changed and
    // can use the texture again.
    root.RecurseLayout(&skin);
    root.DoRender(&skin);
    // The child is drawn between setup and finish, so it becomes part of the root's texture. On
    // this path there are no under or over steps, and the child does not think.
    EXPECT_EQ(renderLog, (std::vector<std::string>{"create", "root think", "setup", "root render", "child render",
                                                   "draw cached", "finish", "draw cached"}));

    renderLog.clear();
    root.DoRender(&skin);
    // Without a change only the think and the finished texture remain. Thinking goes on each time,
    // as it is where a control could find out that it has to change.
    EXPECT_EQ(renderLog, (std::vector<std::string>{"root think", "draw cached"}));
}
