// The editor driven by the window's events on the colour tool's yard
// ("yard_colourToolYard", three tinted sprites): a rubber band in Select mode
// selects the sprites lying wholly inside it, or with Alt those it crosses,
// so one drawn from the first sprite's middle to the last one's takes none.
#include "games/Tarnvale/yards/EditorYardLevel.h"

#include "core/NodeManager.h"

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int FaultsWide = 640;
constexpr int FaultsHigh = 480;

class FaultsYard : public EditorYardLevel {
protected:
    FaultsYard() : EditorYardLevel(FaultsWide, FaultsHigh) {}

    // The yard with the editor switched on by Ctrl+E, 20 pixels a unit.
    void openYard()
    {
        loadYard("colourToolYard");
        GUIManager* gui = editorOn();
        ASSERT_TRUE(gui->active());
        viewEditor(V2f(-8.0f, 3.0f), 32.0f);
        frame();
    }
};

} // namespace

TEST_F(FaultsYard, ARubberBandSelectsTheSpritesInsideItOrWithAltThoseItCrosses)
{
    openYard();
    ObjectSelection& selection = the<GUIManager>()->objectSelection();
    ASSERT_TRUE(selection.empty());
    std::vector<Node*> sprites;
    for (const char* name : {"colourToolRed", "colourToolGreen", "colourToolBlue"}) {
        sprites.push_back(NodeManager::getNode(Symbolize(name)));
        ASSERT_NE(sprites.back(), nullptr) << name;
    }
    const auto allSelected = [&] {
        if (selection.items().size() != 3u)
            return false;
        for (Node* sprite : sprites)
            if (!selection.isSelected(sprite->handle))
                return false;
        return true;
    };

    // From the air above left of the sprites to below right of them.
    drag(windowPixel(V2f(-7.0f, 3.0f)), windowPixel(V2f(3.0f, -1.0f)));
    EXPECT_TRUE(allSelected());

    // Escape lets go; then middle to middle, where no sprite lies inside.
    key(Key::ESCAPE);
    ASSERT_TRUE(selection.empty());
    const V2i red = windowPixel(sprites[0]->position());
    const V2i blue = windowPixel(sprites[2]->position());
    drag(red, blue);
    EXPECT_TRUE(selection.empty());

    // With Alt it takes every sprite it crosses.
    keyDown(Key::LALT, false, false, true);
    drag(blue, red);
    keyUp(Key::LALT);
    EXPECT_TRUE(allSelected());
}
