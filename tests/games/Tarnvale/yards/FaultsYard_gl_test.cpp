// The editor driven by the window's events on the colour tool's yard
// ("yard_colourToolYard", three tinted sprites): a rubber band in Select mode
// selects the sprites lying wholly inside it, or with Alt those it crosses,
// so one drawn from the first sprite's middle to the last one's takes none.
#include "games/Tarnvale/yards/ToolkitYardLevel.h"

#include "core/NodeManager.h"
#include "input/InputManager.h"
#include "platform/EventSource.h"

#include <cmath>
#include <string>
#include <vector>

using namespace KRN;
using namespace KRN::Test;

namespace {

constexpr int FaultsWide = 640;
constexpr int FaultsHigh = 480;

class FaultsYard : public ToolkitYardLevel {
protected:
    FaultsYard() : ToolkitYardLevel(FaultsWide, FaultsHigh) {}

    void TearDown() override
    {
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        Singleton<InputManager>::destroyInstance();
        ToolkitYardLevel::TearDown();
    }

    // The yard with the editor switched on by Ctrl+E, 20 pixels a unit.
    void openYard()
    {
        loadYard("colourToolYard");
        GUIManager* gui = the<GUIManager>();
        gui->init();
        input = the<InputManager>();
        input->init();
        send(keyEvent(sf::Keyboard::E, true, false, true, false));
        send(keyEvent(sf::Keyboard::E, false, false, true, false));
        ASSERT_TRUE(gui->active());
        gui->cameraController().setPosition(V2f(-8.0f, 3.0f));
        gui->cameraController().setViewWidth(32.0f);
        frame();
    }

    // Window events as the window delivers them: rows from the top.
    void send(const sf::Event& event)
    {
        input->setThrottled(false);
        input->eventSource()->handleEvent(event, unsigned(FaultsHigh));
        input->eventSource()->endOfEvents();
    }
    void leftButton(V2i p, bool pressed) { send(mouseButtonEvent(sf::Mouse::Left, p.x, p.y, pressed)); }
    void band(V2i from, V2i to)
    {
        send(mouseMoveEvent(from.x, from.y));
        leftButton(from, true);
        for (int step = 1; step <= 4; ++step) {
            const V2i at = from + (to - from) * step / 4;
            send(mouseMoveEvent(at.x, at.y));
        }
        leftButton(to, false);
    }
    // A world point in the window's pixels, rows from the top.
    V2i pixelOf(V2f world) const
    {
        const V2f s = manager->directorsCam()->worldToScreen(world);
        return V2i(int(std::lround(s.x)), FaultsHigh - int(std::lround(s.y)));
    }

    InputManager* input = nullptr;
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
    band(pixelOf(V2f(-7.0f, 3.0f)), pixelOf(V2f(3.0f, -1.0f)));
    EXPECT_TRUE(allSelected());

    // Escape lets go; then middle to middle, where no sprite lies inside.
    send(keyEvent(sf::Keyboard::Escape, true));
    send(keyEvent(sf::Keyboard::Escape, false));
    ASSERT_TRUE(selection.empty());
    const V2i red = pixelOf(sprites[0]->position());
    const V2i blue = pixelOf(sprites[2]->position());
    band(red, blue);
    EXPECT_TRUE(selection.empty());

    // With Alt it takes every sprite it crosses.
    send(keyEvent(sf::Keyboard::LAlt, true, true, false, false));
    band(blue, red);
    send(keyEvent(sf::Keyboard::LAlt, false, false, false, false));
    EXPECT_TRUE(allSelected());
}
