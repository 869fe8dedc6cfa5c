#pragma once

// A case of the toolkit yard: the editor's font and skin kept loaded as
// start-up keeps them, the editor's GUI over the game, on the test window or
// on one grown to the size a case asks for (shrunk back afterwards).
#include "games/Tarnvale/yards/YardLevel.h"
#include "games/Tarnvale/yards/EditorScreenAside.h"

#include "core/actions/UndoManager.h"
#include "graphics/FontManager.h"
#include "graphics/TextureManager.h"
#include "platform/OpenGL/Framebuffer.h"
#include "ui/korred/WidgetManager.h"
#include "widgets/Controls/Base.h"
#include "widgets/Platform.h"

namespace KRN::Test {

// Where a control lies on the canvas, in the window's pixels.
inline Widgets::Rect canvasRect(Widgets::Controls::Base* c)
{
    const Widgets::Point at = c->LocalPosToCanvas(Widgets::Point(0, 0));
    return {at.x, at.y, c->Width(), c->Height()};
}

class ToolkitYardLevel : public YardLevel {
protected:
    explicit ToolkitYardLevel(int width = 64, int height = 64) : wide(width), high(height) {}

    void SetUp() override
    {
        YardLevel::SetUp();
        if (wide != 64 || high != 64) {
            ASSERT_TRUE(GLTestContext::resize(unsigned(wide), unsigned(high)));
            the<RenderContext>()->setWindowSize(V2u(unsigned(wide), unsigned(high)));
        }
        the<TextureManager>()->init();
        the<FontManager>()->init();
    }
    void TearDown() override
    {
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<GUIManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        Widgets::Platform::SetCursor(Widgets::CursorType::Normal);
        // The next case's level loads without them.
        for (const char* name : {"editorFont", "defaultSkin"})
            if (Texture* texture = the<TextureManager>()->getIfLoaded(FixedSymbolize(name)))
                texture->setPersistent(false);
        if (Font* font = the<FontManager>()->getIfLoaded(FixedSymbolize("editorFont")))
            font->setPersistent(false);
        YardLevel::TearDown();
        if (wide != 64 || high != 64)
            GLTestContext::resize(64, 64);
    }

    // The game's frame on the whole window, then what comes after the sound
    // update: the gallery's stage, then the editor's GUI.
    void frame()
    {
        drawFrame(manager);
        Framebuffer::activatePrimary({0, 0, wide, high});
        ComponentManager::updateComponents(UpdateStage::PostSound);
        the<GUIManager>()->update();
        glFinish();
    }

    const int wide;
    const int high;
};

} // namespace KRN::Test
