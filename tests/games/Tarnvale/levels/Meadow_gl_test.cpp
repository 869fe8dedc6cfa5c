// The meadow level's own pieces: the shard pedestal and its lamps, kept in
// the player's progress; its fence under the editor's select mode.
#include "games/Tarnvale/DemoSupport.h"
#include "games/Tarnvale/yards/EditorScreenAside.h"
#include "ui/korred/EditorDriver.h"

#include "actions/UndoManager.h"
#include "ui/korred/modes/ObjectSelection.h"
#include "ui/korred/modes/select/GraphicalEditor.h"

using namespace KRN;
using namespace KRN::Test;

namespace {

// The game's states with the shipped package, started in the meadow.
GameStateManager* startInTheMeadow(KorrinGames::DefaultGame& game)
{
    GameStateManager* gameStates = Singleton<GameStateManager>::instance();
    gameStates->setGame(&game);
    gameStates->init();
    std::srand(1);
    if (Package* master = Singleton<PackageManager>::instance()->activePackage()) {
        master->startKind = FixedSymbolize("Singleplayer");
        master->startLevel = FixedSymbolize("meadow");
    }
    gameStates->loadGameStates();
    gameStates->changeState(gameStates->defaultState());
    EXPECT_STREQ(gameStates->currentStateName().c_str(), "Singleplayer.meadow");
    return gameStates;
}

class Meadow : public KRN::Test::DemoEngineCase {};

} // namespace

TEST_F(Meadow, ShardsBroughtToThePedestalStayThereAfterQuitAndRestart)
{
    std::filesystem::remove_all(std::string(System::syncPath().c_str()) + "master");

    SavegameManager* saves = Singleton<SavegameManager>::instance();
    saves->setUser(FixedSymbolize(System::username().c_str()));
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    registry->reset();
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    auto pedestal = [] { return NodeManager::getNode(Symbolize("pedestal")); };
    // "1" for a lit lamp, "0" for a dark one, in display order.
    auto lamps = [&] {
        std::string lit;
        auto* display = pedestal()->getComponent<ShowUniqueObjectContainerRenderersOnEvent>();
        for (RenderBase2D* r : display->lightupRenderers())
            lit += r->blendColor().a == 1.0f ? "1" : r->blendColor().a == 0.0f ? "0" : "?";
        return lit;
    };
    // The meadow's three and the grab yard's two (by the post and for the brazier).
    auto shardsInTheLevel = [] {
        std::vector<Component*> objects;
        ComponentManager::getComponents(objects, UniqueObject::_info.type);
        int n = 0;
        for (Component* c : objects)
            n += static_cast<UniqueObject*>(c)->templateName() == FindFixedSymbol("shard");
        return n;
    };

    GameStateManager* gameStates = startInTheMeadow(game);
    ASSERT_NE(pedestal(), nullptr);
    auto* container = pedestal()->getComponent<UniqueObjectContainer>();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->capacity(), 5u);
    EXPECT_EQ(shardsInTheLevel(), 5);
    EXPECT_EQ(lamps(), "00000");
    // The checkpoint is taken as the level starts.
    EXPECT_EQ(registry->checkpoint().level, FixedSymbolize("Singleplayer.meadow"));
    EXPECT_EQ(registry->checkpoint().path, FixedSymbolize("checkpoint"));

    // Two shards carried onto the pedestal, into its trigger's sensor: the
    // next tick's batch hands them to the container, whose removal tasks
    // take them from the floor at the end of the frame.
    for (const char* name : {"shard1", "shard2"}) {
        Node* shard = NodeManager::getNode(Symbolize(name));
        ASSERT_NE(shard, nullptr) << name;
        auto* body = shard->getComponent<Box2dBody>();
        body->setPosition(V2f(-17.0f, -10.9f));
        body->setVelocity(V2f(0.0f, 0.0f));
    }
    EXPECT_EQ(container->numStoredObjects(), 0u);
    std::size_t insideBeforeTheTasks = 0;
    {
        StepWatch watch([&](const std::string& step) {
            if (step == "TaskManager::update")
                insideBeforeTheTasks = pedestal()->getComponent<Trigger>()->numNodesInside();
        });
        FrameDriver::frame();
    }
    EXPECT_EQ(insideBeforeTheTasks, 2u);
    EXPECT_EQ(container->numStoredObjects(), 2u);
    EXPECT_EQ(shardsInTheLevel(), 3);
    EXPECT_EQ(lamps(), "11000");
    gameStates->onQuit();
    gameStates->shutdown();
    Singleton<GameStateManager>::destroyInstance();

    // A new run reads the player's records again.
    registry->reset();
    ASSERT_TRUE(saves->loadProgress());
    gameStates = startInTheMeadow(game);
    ASSERT_NE(pedestal(), nullptr);
    EXPECT_EQ(pedestal()->getComponent<UniqueObjectContainer>()->numStoredObjects(), 2u);
    EXPECT_EQ(shardsInTheLevel(), 3);
    EXPECT_EQ(lamps(), "11000");

    gameStates->shutdown();
    registry->reset();
    Singleton<SavegameManager>::destroyInstance();
}


namespace {

// The meadow with the editor on top, driven by the window's events.
class MeadowEditor : public KRN::Test::DemoEngineCase {
protected:
    void TearDown() override
    {
        if (Singleton<GUIManager>::exists())
            the<GUIManager>()->setActive(false);
        if (gameStates)
            gameStates->shutdown();
        Singleton<GUIManager>::destroyInstance();
        Singleton<UndoManager>::destroyInstance();
        Singleton<InputManager>::destroyInstance();
        DemoEngineCase::TearDown();
    }

    int yellowPixels()
    {
        // The editor's per-frame update comes after the loop's drawing: a
        // frame not drawn lets it put what it draws for the state as it is.
        FrameDriver::frame(false);
        FrameDriver::frame(true);
        std::vector<unsigned char> rgba(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += rgba[i] > 150 && rgba[i + 1] > 150 && rgba[i + 2] < 90;
        return n;
    }

    GameStateManager* gameStates = nullptr;
    // The window's events, 64 pixels tall; pointer pixels count rows from the bottom.
    EditorDriver driver;
};

} // namespace

// The editor over the meadow: Ctrl+E, a click frames the fence with its
// handles; a drag lifts it and Ctrl+Z puts it back; Alt on a corner with
// Shift turns it by an eighth of a turn; Ctrl+D duplicates it in place.
TEST_F(MeadowEditor, TheFenceIsPickedDraggedTurnedAndDuplicated)
{
    Singleton<PackageManager>::instance()->loadAll();
    Singleton<PackageManager>::instance()->activateMaster(false);
    gameStates = startInTheMeadow(game);
    GUIManager* gui = startEditorInput();
    driver.throughWindow(startInputManager(), 64);
    Node* fence = NodeManager::getNode(Symbolize("fence"));
    ASSERT_NE(fence, nullptr);
    driver.key(Key::E, true);
    ASSERT_TRUE(gui->active());
    putEditorScreenAside();
    gui->setShowGrid(false);
    // The whole fence in view (picking skips what reaches out of it), three
    // quarters of a unit per pixel.
    Camera2D* director = manager->directorsCam();
    director->setTargetPosition(V2f(-4.0f, -11.7f), true);
    director->setZoom(director->size().x / 48.0f, true);
    const int before = yellowPixels();

    // Between the shard dispenser and the shard lying east of it, the fence
    // is the smallest thing under the pointer once the lost yard (the
    // rabbit, its warren, the well), in front of it there, is put away.
    for (const char* name : {"lostWarren", "youngRabbit", "lostYard"}) {
        Node* inFront = NodeManager::getNode(Symbolize(name));
        ASSERT_NE(inFront, nullptr) << name;
        inFront->setActive(false);
    }
    driver.click(EditorDriver::pixelOf(V2f(-2.0f, -11.5f)));
    ObjectSelection& selection = gui->objectSelection();
    ASSERT_EQ(selection.items(), std::vector<PoolHandle>{fence->handle});
    EXPECT_GT(yellowPixels(), before + 40) << "the frame and its handles";

    // Well away from the handles at the fence's middle and ends.
    const V2f start = fence->position();
    driver.dragBy(EditorDriver::pixelOf(V2f(-10.0f, -11.7f)), V2f(0.0f, 8.0f));
    EXPECT_NEAR(fence->position().y, start.y + 6.0f, 1e-3f);
    EXPECT_NEAR(fence->savedDef()->position.y, start.y + 6.0f, 1e-3f);
    driver.key(Key::Z, true);
    EXPECT_EQ(fence->position(), start);
    EXPECT_EQ(fence->savedDef()->position, start);

    // The top left corner, three pixels above the pivot at the fence's
    // origin, swung on by some 48 degrees: Shift makes it 45.
    driver.keyDown(Key::LALT, false, false, true);
    const V2i corner = EditorDriver::pixelOf(start + V2f(0.0f, 1.6f));
    driver.moveTo(corner);
    ASSERT_EQ(gui->graphicalEditor()->operation(), GraphicalEditor::Operation::Rotate);
    driver.keyDown(Key::LSHFT, false, true, true);
    driver.button(corner, true);
    const V2i pivot = EditorDriver::pixelOf(start);
    V2i on = corner;
    for (const float degrees : {102.0f, 114.0f, 126.0f, 138.0f}) {
        const float a = degrees * 3.14159265f / 180.0f;
        on = pivot + V2i(int(std::lround(12.0f * std::cos(a))), int(std::lround(12.0f * std::sin(a))));
        driver.moveTo(on);
    }
    driver.release(on);
    driver.keyUp(Key::LSHFT, false, false, true);
    driver.keyUp(Key::LALT);
    EXPECT_NEAR(fence->rotation(), 0.7853982f, 1e-4f);
    EXPECT_NEAR(fence->savedDef()->rotation, 0.7853982f, 1e-4f);
    EXPECT_EQ(fence->position(), start);

    driver.key(Key::D, true);
    ASSERT_EQ(selection.items().size(), 1u);
    Node* copy = selection.firstObject();
    EXPECT_NE(copy, fence);
    EXPECT_NEAR(copy->position().x, start.x, 1e-3f);
    EXPECT_NEAR(copy->position().y, start.y, 1e-3f);
    // The copy goes through the clipboard's text, three decimals of it.
    EXPECT_NEAR(copy->rotation(), 0.7853982f, 1e-3f);
    EXPECT_TRUE(NodeManager::isValid(fence->handle));
}
