#pragma once

// A canvas whose skin writes down the scroll bars' drawing, for the scroll
// bar and scroll control tests.
#include "WidgetsTestSupport.h"

#include "widgets/Controls/ScrollBar.h"
#include "widgets/Controls/ScrollControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace WidgetsTest {

struct ScrollRecordingSkin : RecordingSkin {
    struct ThumbDraw {
        Controls::Base* thumb;
        bool depressed;
        bool barHovered;
        bool horizontal;
        float fade;
    };
    void DrawScrollBarBar(Controls::Base* thumb, bool depressed, bool hovered, bool horizontal, float fade) override
    {
        thumbs.push_back({thumb, depressed, hovered, horizontal, fade});
    }
    void DrawScrollBar(Controls::Base*, bool, bool, float fade) override { trackFades.push_back(fade); }

    std::vector<ThumbDraw> thumbs;
    std::vector<float> trackFades;
};

class ScrollFixture : public ::testing::Test {
protected:
    ScrollFixture()
    {
        ResetInput();
        skin.SetRender(&renderer);
        canvas = new Controls::Canvas(&skin);
        canvas->SetSize(800, 600);
    }
    ~ScrollFixture() override
    {
        canvas->Release();
        ResetInput();
    }

    // One frame of the canvas: think, layout and drawing.
    void Frame() { canvas->RenderCanvas(); }

    // A plain control of the given bounds in the parent (a scroll control's
    // children go into its inner panel).
    Controls::Base* Block(Controls::Base* parent, Rect bounds)
    {
        auto* block = new Controls::Base(parent);
        block->SetBounds(bounds);
        return block;
    }

    FakeClock clock;
    RecordingRenderer renderer;
    ScrollRecordingSkin skin;
    Controls::Canvas* canvas;
};

} // namespace WidgetsTest
