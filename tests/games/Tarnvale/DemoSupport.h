#pragma once

// What the game's GL cases share: the engine's headers they reach, frames
// played and drawn on the test window, pixels read back.
#include "Korrin/Korrin.h"
#include "Korrin/SceneRegistration.h"
#include "Tarnvale/DefaultGame.h"
#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/behaviours/EvacuateBehaviour.h"
#include "Tarnvale/behaviours/FleeToWayPointNeighbourBehaviour.h"
#include "Tarnvale/behaviours/FollowShardCarrierBehaviour.h"
#include "Tarnvale/behaviours/PickIdleAnimationBehaviour.h"
#include "Tarnvale/behaviours/WalkAroundBehaviour.h"
#include "Tarnvale/bird/BirdFlyingMovement.h"
#include "Tarnvale/bird/BirdStateMachine.h"
#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/bird/RandomFlight.h"
#include "Tarnvale/creatures/CreatureBrain.h"
#include "Tarnvale/creatures/CreaturesObserver.h"
#include "Tarnvale/creatures/DiveOnGrabbed.h"
#include "Tarnvale/creatures/FishMovement.h"
#include "Tarnvale/creatures/FishStateMachine.h"
#include "Tarnvale/creatures/GameBrain.h"
#include "Tarnvale/creatures/OrientToVelocity.h"
#include "Tarnvale/creatures/bird/BirdBrains.h"
#include "Tarnvale/creatures/bird/FlyToPosition.h"
#include "Tarnvale/creatures/bird/MagpieBrain.h"
#include "Tarnvale/creatures/bird/TargetGrabber.h"
#include "Tarnvale/creatures/mammal/Biped.h"
#include "Tarnvale/creatures/mammal/Fox.h"
#include "Tarnvale/creatures/mammal/LynxBrain.h"
#include "Tarnvale/creatures/mammal/MammalMovement.h"
#include "Tarnvale/creatures/mammal/MammalStateMachine.h"
#include "Tarnvale/creatures/mammal/SuperMusclePower.h"
#include "Tarnvale/creatures/other/DamageOnEvent.h"
#include "Tarnvale/creatures/other/Dweller.h"
#include "Tarnvale/creatures/other/Elder.h"
#include "Tarnvale/creatures/other/FreeFlyingMovement.h"
#include "Tarnvale/environment/Buoyancy.h"
#include "Tarnvale/environment/Grabable.h"
#include "Tarnvale/environment/IntrusionSpawner.h"
#include "Tarnvale/environment/Lightning.h"
#include "Tarnvale/environment/LightningArea.h"
#include "Tarnvale/environment/LoadLevel.h"
#include "Tarnvale/environment/Water.h"
#include "Tarnvale/environment/Wave.h"
#include "Tarnvale/gameplay/Health.h"
#include "Tarnvale/levels/GameLevel.h"
#include "Tarnvale/player/AntiButtonMashing.h"
#include "Tarnvale/player/FlapButtonHUD.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "Tarnvale/player/PlayerInput.h"
#include "actions/ActionManager.h"
#include "actions/CoreActions.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "base/Initializer.h"
#include "base/Symbols.h"
#include "common/FrameDriver.h"
#include "common/GLTestContext.h"
#include "common/InputTestSupport.h"
#include "common/TestSupport.h"
#include "components/ai/Brain.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"
#include "components/ai/PilotGround.h"
#include "components/ai/WayPoint.h"
#include "components/ai/WorldView.h"
#include "components/animation/AnimationController.h"
#include "components/animation/AnimationStateMachine.h"
#include "components/animation/InverseKinemator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/audio/ChannelGroupEffects.h"
#include "components/audio/MusicChunkTransitioned.h"
#include "components/audio/SoundEvent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dGearJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/box2d/Box2dUtils.h"
#include "components/flow/ActionsTest.h"
#include "components/flow/FadeInOut.h"
#include "components/flow/Knob.h"
#include "components/flow/List.h"
#include "components/flow/ShakeCamera.h"
#include "components/flow/ShowUniqueObjectContainerRenderersOnEvent.h"
#include "components/flow/Spawner.h"
#include "components/flow/UniqueObject.h"
#include "components/flow/UniqueObjectContainer.h"
#include "components/fluid/GpuFluidDraw.h"
#include "components/fluid/GpuFluidSimulation.h"
#include "components/geometry/HeightField.h"
#include "components/geometry/NurbsPath.h"
#include "components/geometry/Path.h"
#include "components/logic/AStar.h"
#include "components/logic/ActivationOnEvent.h"
#include "components/logic/Capacitor.h"
#include "components/logic/ConditionalEvent.h"
#include "components/logic/MarkovChainComponent.h"
#include "components/logic/MouseDirection.h"
#include "components/logic/Pathfinder.h"
#include "components/logic/Random.h"
#include "components/logic/RepeatedEventSender.h"
#include "components/logic/Store.h"
#include "components/logic/TimeScaler.h"
#include "components/logic/Timer.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/ForceGridParticles.h"
#include "components/particlesystems/GpuLightningPath.h"
#include "components/particlesystems/GpuWindStreamsDraw.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/Bezel.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/Blink.h"
#include "components/rendering/CameraTracker.h"
#include "components/rendering/DecoratedPathRenderer.h"
#include "components/rendering/FilledPathRenderer.h"
#include "components/rendering/LinkPointRenderer.h"
#include "components/rendering/MeshRenderer.h"
#include "components/rendering/NurbsRenderer.h"
#include "components/rendering/OutlinePathRenderer.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/rendering/Pulser.h"
#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/rendering/TexturedPathRenderer.h"
#include "components/rendering/TriangleFanPathRenderer.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "components/spatial/CollisionGrid.h"
#include "components/spatial/ForceGrid.h"
#include "components/spatial/Move.h"
#include "components/spatial/Rotate.h"
#include "components/spatial/TickInterpolator.h"
#include "components/ui/Dragger.h"
#include "components/ui/LocalizedLabel.h"
#include "components/ui/PropertyLabel.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "core/SceneManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "gameflow/UniqueObjectManager.h"
#include "games/Tarnvale/DemoEngine.h"
#include "graphics/Camera2D.h"
#include "graphics/GraphicsTestSupport.h"
#include "graphics/Material.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderChain.h"
#include "graphics/RenderManager.h"
#include "graphics/RenderMask.h"
#include "graphics/Renderer.h"
#include "graphics/Shader.h"
#include "input/EventSource.h"
#include "input/InputManager.h"
#include "input/MappingManager.h"
#include "platform/OpenGL/Framebuffer.h"
#include "platform/os/System.h"
#include "platform/window/InputEvents.h"
#include "platform/window/RenderContext.h"
#include "stats/StatisticsManager.h"
#include "ui/korred/root/GUIManager.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace KRN::Test {

inline int channel(int x, int y, int c)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[c];
}

// The whole window as drawn, RGBA bytes row by row from the bottom.
inline std::vector<unsigned char> wholeScreen()
{
    const V2u size = the<RenderContext>()->windowSize();
    std::vector<unsigned char> pixels(size_t(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(size.x), GLsizei(size.y), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline size_t pixelsThatDiffer(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += std::equal(a.begin() + long(i), a.begin() + long(i) + 4, b.begin() + long(i)) ? 0 : 1;
    return n;
}

inline void stopEngine(RenderManager* manager)
{
    // The level a case started is unloaded first: its components left live would be
    // torn down by the next case's load without their own clean-up.
    if (Singleton<GameStateManager>::exists())
        Singleton<GameStateManager>::instance()->shutdown();
    Singleton<GameStateManager>::destroyInstance();
    // The game's frame makes the editor's manager, which keeps the notices
    // the case raised: the next case starts without them.
    if (Singleton<GUIManager>::exists())
        the<GUIManager>()->setActive(false);
    Singleton<GUIManager>::destroyInstance();
    Singleton<PackageManager>::instance()->clear();
    manager->shutdown();
    Box2dManager::shutdown();
    Singleton<PropertyReferenceManager>::instance()->clear();
    Singleton<SoundManager>::instance()->shutdown();
    // The loop's wall clock is the real one again for the next case.
    FrameDriver::stop();
    // The clock outlives the engine here; as when the program ends, the next
    // case starts from time zero and not where the previous case left it.
    the<GameClock>()->reset();
    // So do the saves' user and last level, the session's progress and the
    // objects stored: the next case's start-up would load the level this one
    // reached, with what it collected.
    Singleton<SavegameManager>::destroyInstance();
    KorrinGames::SingleplayerSession::init();
    Singleton<UniqueObjectManager>::destroyInstance();
    // And the user's options: an editor grid a case turned on would snap
    // the next case's drags.
    Singleton<ConfigurationManager>::instance()->clear(false);
}

// A case that runs the game's engine on the test window; a failed assertion
// still shuts it down.
class DemoEngineCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLTestContext::ensure(&error)) << error;
        manager = startDemoEngine(game);
    }
    void TearDown() override
    {
        if (manager)
            stopEngine(manager);
    }

    KorrinGames::DefaultGame game;
    RenderManager* manager = nullptr;
};

// camera1 looks at `at` over `size` from the next frame's pre-draw on:
// nothing it tracks moves it, so a drawn frame shows that spot.
inline Camera2D* holdCamera1(RenderManager* manager, V2f at, V2f size)
{
    Camera2D* camera = manager->getCamera("camera1");
    camera->setAllWeights(0.0f, 0.0f);
    camera->setTargetPosition(at, true);
    camera->setSize(size);
    return camera;
}

// Hears the loop's steps while it lives (Korrin::setStepObserver): `watch`
// gets each step's label before the step, and "tick done" after each tick.
class StepWatch {
public:
    explicit StepWatch(std::function<void(const std::string&)> watch)
    {
        Korrin::setStepObserver([watch = std::move(watch), tickEnding = false](const char* step) mutable {
            // A tick's last step is its post-physics stage; some step of the
            // same frame always follows it.
            if (tickEnding)
                watch("tick done");
            tickEnding = std::strcmp(step, "stage TickPostPhysics") == 0;
            watch(step);
        });
    }
    ~StepWatch() { Korrin::setStepObserver(nullptr); }
    StepWatch(const StepWatch&) = delete;
    StepWatch& operator=(const StepWatch&) = delete;
};

// One frame of the loop drawn, the main camera `size` across on the point
// `at` gives once the frame's nodes have moved (just before its renderers
// draw): what stands there is in the window's middle, as drawn. Camera size
// and place are given back after the frame, so the game plays on as before.
inline void drawFrameOn(V2f size, const std::function<V2f()>& at)
{
    Camera2D* camera = the<RenderManager>()->getCamera("camera1");
    const V2f size0 = camera->size(), place0 = camera->position();
    StepWatch watch([&](const std::string& step) {
        if (step != "stage FrameDraw")
            return;
        camera->setSize(size);
        camera->setPosition(at());
    });
    FrameDriver::frame(true);
    camera->setSize(size0);
    camera->setPosition(place0);
}
inline void drawFrameOn(V2f size, V2f at)
{
    drawFrameOn(size, [at] { return at; });
}

inline Node* nodeNamed(const char* name) { return Node::find(FindSymbol(name)); }

// The HUD, placed against the edges of players' windows, would cover most
// of the test window: its parts go on working undrawn, and a case sees the
// level (the HUD's own cases look at it in windows of players' sizes).
inline void hideTheHud()
{
    Node* hud = Node::find(FindSymbol("modeHUD.HUD"));
    if (!hud)
        return;
    std::vector<Component*> renderers;
    hud->getComponents(&renderers, RenderBase2D::_info.type, true, true, true);
    for (Component* renderer : renderers)
        static_cast<RenderBase2D*>(renderer)->setVisible(false);
}

// Quits the game, then starts it again as start-up does: the levels are
// registered, the session starts afresh and reads its file, the start level
// (the one the progress file names) loads.
inline GameStateManager* quitAndStartAgain(KorrinGames::DefaultGame& game)
{
    GameStateManager* gameStates = Singleton<GameStateManager>::instance();
    gameStates->onQuit();
    gameStates->shutdown();
    Singleton<GameStateManager>::destroyInstance();
    gameStates = Singleton<GameStateManager>::instance();
    gameStates->setGame(&game);
    gameStates->init();
    gameStates->loadGameStates();
    KorrinGames::SingleplayerSession::init();
    Singleton<SavegameManager>::instance()->loadProgress();
    gameStates->changeState(gameStates->defaultState());
    hideTheHud();
    return gameStates;
}

// Plays frames of the game's loop; records the bird's flap phases as they
// enter and its climb speed when the down-stroke starts and at its fastest
// then.
struct PlayerBirdFrames {
    explicit PlayerBirdFrames(Node* bird) : bird(bird), body(bird->getComponent<Box2dBody>())
    {
        for (const char* event : {"enterBuildupFlap", "enterDoTheFlap", "enterFinishFlap", "enterFly"}) {
            ears.push_back({this, event});
            Singleton<EventManager>::instance()->getEvent(bird, event)->connectMethod<Ear, &Ear::hear>(&ears.back());
        }
    }
    void play(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            FrameDriver::frame();
            if (downStroke)
                fastestClimb = std::max(fastestClimb, body->velocity().y);
        }
    }
    struct Ear {
        PlayerBirdFrames* frames;
        std::string name;
        void hear(void*)
        {
            frames->phases.push_back(name);
            frames->downStroke = name == "enterDoTheFlap";
            if (frames->downStroke)
                frames->climbAtDownStroke = frames->fastestClimb = frames->body->velocity().y;
        }
    };
    Node* bird;
    Box2dBody* body;
    bool downStroke = false;
    float climbAtDownStroke = 0.0f;
    float fastestClimb = 0.0f;
    std::vector<std::string> phases;
    std::deque<Ear> ears;
};

} // namespace KRN::Test
