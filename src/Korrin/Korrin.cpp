/*
 * Runs the game from start-up to exit: run() copies the command line, init() brings up the
 * subsystems step by step, update() repeats until MainLoop's running flag is cleared, and
 * shutdown() takes everything down, this object included. A normal frame advances the clocks,
 * plays the fixed ticks that are owed, reads input, runs the frame stages around the renderer's
 * lock and unlock, then draws and updates sound and tasks. Clock values are shared through
 * GameClock, while the tick accumulator and the lost and frozen times stay here. The step() labels
 * let an observer follow the order.
 */
#include "Korrin/Korrin.h"
#include "Korrin/EditorHooks.h"

#include "gameflow/KorrinGame.h"
#include "Korrin/SceneRegistration.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dManager.h"
#include "graphics/UserBrightness.h"
#include "core/ConfigurationManager.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "base/Initializer.h"
#include "core/NameDatabase.h"
#include "core/NodeManager.h"
#include "core/PropertyManager.h"
#include "core/PropertyReference.h"
#include "core/PropertyRegistrar.h"
#include "gameflow/SavegameManager.h"
#include "core/SceneManager.h"
#include "base/Symbols.h"
#include "actions/ActionManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/UniqueObjectManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/AnimationManager.h"
#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/RenderManager.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "platform/window/InputEvents.h"
#include "input/InputManager.h"
#include "networking/SteamClient.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/window/RenderContext.h"
#include "platform/os/System.h"
#include "platform/linux/QuitRequest.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "stats/StatisticsManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KRN {

namespace {

// The game states pause the game through MainLoop; the pause tells the game
// with this object as payload.
const bool g_pauseInstalled = [] {
    // The application object is looked up when a pause is requested, not here, so installing this
    // during static initialisation needs no Korrin yet.
    MainLoop::setPauseSetter([](bool paused) { the<Korrin>()->setPaused(paused); });
    return true;
}();

void emitGlobal(const char* name, void* payload)
{
    // When the lookup finds no event of that name, nothing is emitted.
    if (Event* event = the<EventManager>()->getEvent(Symbolize(name)))
        event->emit(payload);
}

} // namespace

Korrin::Korrin() = default;

Korrin::~Korrin()
{
    // Static signals outlive this object.
    InputEvents::OnCloseWindow.disconnect(this);
    InputEvents::OnQuit.disconnect(this);
    // If run() was never called, the count is 0 and the array null, so both deletions do nothing.
    for (int i = 0; i < m_argc; ++i)
        delete[] m_argv[i];
    delete[] m_argv;
    // Singletons are destroyed together at shut-down, so the clock may already be gone; it is
    // reset only while it exists.
    if (Singleton<GameClock>::exists())
        the<GameClock>()->reset();
    // The flag lives in MainLoop and would otherwise carry over to the next application object.
    MainLoop::setSkipFrame(false);
}

void Korrin::setStepObserver(StepObserver observer) { MainLoop::setStepObserver(std::move(observer)); }

void Korrin::step(const char* label) { MainLoop::step(label); }

void Korrin::runStage(UpdateStage::Enum stage)
{
    // The label is built only when someone listens, which spares every stage a string in normal
    // play.
    if (const StepObserver& observer = MainLoop::stepObserver()) {
        std::string label = std::string("stage ") + UpdateStage::name(stage);
        observer(label.c_str());
    }
    ComponentManager::updateComponents(stage);
}

int Korrin::run(KorrinGame* game, int argc, char** argv)
{
    System::keepFreedMemory();
    m_argc = argc > 0 && argv ? argc : 0;
    // The extra slot is zeroed by the trailing parentheses, so the copy ends with a null pointer
    // as main's argv does. A null argument becomes an empty string below.
    m_argv = new char*[static_cast<size_t>(m_argc) + 1]();
    for (int i = 0; i < m_argc; ++i) {
        size_t length = argv[i] ? std::strlen(argv[i]) : 0;
        m_argv[i] = new char[length + 1]();
        if (length)
            std::memcpy(m_argv[i], argv[i], length);
    }
    // A null game keeps the one given earlier through setGame.
    if (game)
        m_game = game;
    QuitRequest::installSignalHandlers();

    init();
    while (MainLoop::running())
        update();
    shutdown(); // this object is gone afterwards
    return 0;
}

// The property system's value types and this object's properties.
void Korrin::initPropertyTypes() { PropertyManager::initTypes(); }

void Korrin::registerProperties()
{
    // bindRuntimeConfiguration refers to "Korrin.timeScale" and "Korrin.debugStageActive" by these
    // names, so a renamed property must be renamed there as well.
    PropertyRegistrar<Korrin> p("Korrin");
    p.rw("timeScale", &Korrin::timeScale, &Korrin::setTimeScale, 1.0f, "step=0.005 min=0 ");
    p.ro("currentTime", &Korrin::currentTime);
    p.ro("fps", &Korrin::fps);
    p.rw("debugStageActive", &Korrin::debugStageActive, &Korrin::setDebugStageActive, false);
}

// Before the window opens, so it opens with the configured size and mode.
void Korrin::bindWindowConfiguration()
{
    // The window registers its properties when it is first made: make it first.
    RenderContext* window = the<RenderContext>();
    ConfigurationManager* config = the<ConfigurationManager>();
    // A window size that came from a configuration file is not clamped to the desktop.
    RenderContext::setXmlEntryQuery(
        [](const char* group, const char* key) { return the<ConfigurationManager>()->isXmlEntry(key, group); });
    config->addConfigurationProperty("windowSize", "RenderContext.windowSize", window, "rendering", true, true);
    config->addConfigurationProperty("fullscreen", "RenderContext.fullscreen", window, "rendering", true, true);
    config->addConfigurationProperty("verticalSync", "RenderContext.verticalSync", window, "rendering", true, true);
}

// A value read from "Options.xml" at start-up takes effect here.
void Korrin::bindRuntimeConfiguration()
{
    ConfigurationManager* config = the<ConfigurationManager>();
    config->addConfigurationProperty("timeScale", "Korrin.timeScale", this, "runtime", true, true);
    config->addConfigurationProperty("debugStageActive", "Korrin.debugStageActive", this, "debug", true, true);
}

void Korrin::shutdownProperties() { the<PropertyManager>()->shutdown(); }

// The order matters: properties are registered before configuration entries are bound to them, the
// window's entries are bound between the configuration manager's init and the window's own, and
// the start state is entered last. Each step is announced before it runs, so the last label names
// the step in progress when start-up stops.
void Korrin::init()
{
    registerSceneParticipants();
    step("createSymbolDatabase");
    Symbols::createSymbolDatabase();
    step("PropertyManager::initTypes");
    initPropertyTypes();
    step("Korrin properties");
    registerProperties();
    // The game's first hook runs ahead of Initializer, files, logger and configuration, so it
    // cannot count on their having been initialised.
    step("KorrinGame::preInit");
    if (m_game)
        m_game->preInit();
    step("Initializer::Initialize");
    Initializer::Initialize();
    step("File::init");
    File::init();
    step("Logger::start");
    logger.start(true);
    step("ConfigurationManager::init");
    the<ConfigurationManager>()->init();
    step("SteamClient::init");
    the<SteamClient>()->init();
    step("PropertyReferenceManager::init");
    the<PropertyReferenceManager>()->init();
    step("ComponentManager::init");
    ComponentManager::init();

    step("bind window configuration");
    bindWindowConfiguration();
    step("RenderContext::init");
    the<RenderContext>()->init();
    step("RenderManager::init");
    the<RenderManager>()->init();
    step("System::logStats");
    System::logStats();
    step("ErrorViewer::init");
    m_errorViewer.init();
    step("File::initSave");
    File::initSave();
    step("bind runtime configuration");
    bindRuntimeConfiguration();

    // Both game hooks find the window and the configured values ready, but physics, input, tasks,
    // actions and sound are initialised only after them.
    step("KorrinGame::initStructs");
    if (m_game)
        m_game->initStructs();
    step("KorrinGame::init");
    if (m_game)
        m_game->init();

    step("Box2dManager::init");
    Box2dManager::init();
    step("InputManager::init");
    the<InputManager>()->init();
    step("TaskManager::init");
    the<TaskManager>()->init(65000);
    step("ActionManager::init");
    the<ActionManager>()->init();
    step("SoundManager::init");
    the<SoundManager>()->init();
    step("MusicManager::init");
    the<MusicManager>()->init();
    step("TextureManager::init");
    the<TextureManager>()->init();
    step("AnimationManager::init");
    the<AnimationManager>()->init();
    step("FontManager::init");
    the<FontManager>()->init();
    step("NameDatabase::init");
    NameDatabase::init();

    m_lastFrameTime = 0;
    step("InputManager::checkGamepads");
    the<InputManager>()->checkGamepads();
    step("connect quit");
    // Both signals merely clear the running flag. A normal frame checks it right after the input
    // update, and run() then leaves its loop. The destructor undoes these connections.
    InputEvents::OnCloseWindow.connectMethod<Korrin, &Korrin::quit>(this);
    InputEvents::OnQuit.connectMethod<Korrin, &Korrin::quit>(this);
    step("UserBrightnessConfig::init");
    the<UserBrightnessConfig>()->init();

    // Start-up content begins with an unpaused, unfrozen clock and no pending one-frame request,
    // whatever the clock held before.
    GameClock* gameClock = clock();
    gameClock->setTimeScaleFactor(NO_TIME_SCALE_REQUEST);
    gameClock->setPaused(false);
    gameClock->setFrozen(false);
    m_afterFreeze = false;

    step("GUIManager::init");
    if (editorHooks().init)
        editorHooks().init();
    // The default state is asked for only after the packages are loaded, the master is activated
    // and the game states are read, so these steps have to stay in this order.
    GameStateManager* gameStates = the<GameStateManager>();
    step("GameStateManager::init");
    gameStates->init();
    step("PackageManager::loadAll");
    the<PackageManager>()->loadAll();
    step("PackageManager::activateMaster");
    the<PackageManager>()->activateMaster(false);
    step("GameStateManager::loadGameStates");
    gameStates->loadGameStates();
    step("StatisticsManager::init");
    the<StatisticsManager>()->init();
    step("UniqueObjectManager::init");
    the<UniqueObjectManager>()->init();
    step("SavegameManager::init");
    the<SavegameManager>()->init();
    step("StatisticsManager::connect");
    the<StatisticsManager>()->connect();

    // Entering the start state loads the start level: the whole first load
    // runs here, once save games are ready and before the clocks start.
    step("GameStateManager::changeState");
    gameStates->changeState(gameStates->defaultState());

    // Called after the first load so that the seconds spent loading do not count as the first
    // frame's step.
    startClocks();
}

void Korrin::startClocks()
{
    // Cleared before the start values are taken, because advanceClocks subtracts it from the
    // system time and both must count from the same origin.
    m_frozenTime = 0;
    const double now = System::getTime();
    // Lost time starts at the current time rather than 0, since game time is now minus lost time:
    // started at 12 s, the game clock reads 0.
    m_lastFrameTime = m_startTime = m_lostTime = now;
    m_tickAccumulator = 0;
    clock()->setRealTime(0);
}

void Korrin::update() { frame(true); }

void Korrin::frame(bool draw)
{
    // A frozen frame returns before advanceClocks, so the last frame time stays as it was and no
    // tick is played.
    if (frozen()) {
        updateFrozen(draw);
        return;
    }
    advanceClocks();
    runTicks();

    // Cleared just ahead of the input update, so a level load begun by input is what the check
    // below sees.
    MainLoop::setSkipFrame(false);
    step("InputManager::update");
    the<InputManager>()->update(realDt());
    // Leaving here is possible because the renderer is not locked yet; a return further down would
    // skip the matching unlock.
    if (!MainLoop::running() || MainLoop::skipFrame())
        return;

    runStage(UpdateStage::FrameLogic);
    RenderManager* render = the<RenderManager>();
    step("RenderManager::lock");
    // The lock is held from here through the draw stages; drawOrDiscard runs only after the
    // unlock.
    render->lock();
    runStage(UpdateStage::FrameSimulate);
    runStage(UpdateStage::FrameAffect);
    runStage(UpdateStage::FrameInterpolate);
    step("RenderManager::predraw");
    // Simulated and interpolated results are complete before predraw, and the animation stages
    // follow it.
    render->predraw();
    runStage(UpdateStage::FrameAnimate);
    runStage(UpdateStage::FrameAnimateLate);

    step("ActionManager::update");
    the<ActionManager>()->update();
    step("NodeManager::update");
    NodeManager::update();
    step("GameStateManager::update");
    the<GameStateManager>()->update();

    runStage(UpdateStage::FrameDraw);
    runStage(UpdateStage::FrameDrawLate);
    if (draw) {
        // The debug stages each need their own switch as well as edit mode, whereas the physics
        // debug drawing needs edit mode alone.
        if (editMode()) {
            if (debugStageActive())
                runStage(UpdateStage::DebugDraw);
            if (debugStageExtraActive())
                runStage(UpdateStage::DebugDrawExtra);
            step("Box2dManager::drawDebug");
            Box2dManager::drawDebug();
        }
    }
    step("RenderManager::unlock");
    render->unlock();
    step("ErrorViewer::update");
    m_errorViewer.update();

    // The draw stages have run even for an undrawn frame, so what they queued must be drawn or
    // dropped here before the next frame.
    drawOrDiscard(draw);
    runStage(UpdateStage::PostDraw);
    step("SoundManager::update");
    the<SoundManager>()->update();
    step("MusicManager::update");
    the<MusicManager>()->update();
    runStage(UpdateStage::PostSound);
    step("GUIManager::update");
    if (editorHooks().update)
        editorHooks().update();
    step("SteamClient::update");
    the<SteamClient>()->update();
    if (draw) {
        step("RenderContext::postDraw");
        the<RenderContext>()->postDraw();
    }
    step("TaskManager::update");
    the<TaskManager>()->update();
}

void Korrin::advanceClocks()
{
    // Splits the elapsed real time into game time and lost time. At a time scale of 0.5 and a raw
    // step of 0.08 s, the step is cut to 0.05 s and dt is 0.025 s. Lost time grows by 0.03 s for
    // the cut and 0.025 s for the scale, so game time moves on by 0.08 - 0.055 = 0.025 s.
    GameClock* c = clock();
    double effectiveTimeScale = c->paused() ? 0.0 : c->timeScale();
    // The request multiplies the ordinary scale and is then withdrawn, so it lasts one frame: a
    // scale of 2 with a factor of 0.25 gives 0.5. While paused the product stays 0.
    if (c->timeScaleFactor() != NO_TIME_SCALE_REQUEST) {
        effectiveTimeScale *= c->timeScaleFactor();
        c->setTimeScaleFactor(NO_TIME_SCALE_REQUEST);
    }
    c->setEffectiveTimeScale(effectiveTimeScale);

    // Taking off the frozen time keeps a long freeze from showing up as one huge step.
    const double now = System::getTime() - m_frozenTime;
    const double raw = now - m_lastFrameTime;
    // A clock that went backwards gives a step of 0 and no ticks; game time
    // then falls back by that amount.
    const bool capped = m_afterFreeze && raw > static_cast<double>(TARGET_FRAME_DURATION);
    // The first frame after a freeze is held to one target frame, 1/60 s, so the picture does not
    // jump when play resumes; a raw 0.04 s becomes about 0.0167 s.
    const double step0 = capped ? static_cast<double>(TARGET_FRAME_DURATION) : raw;
    m_afterFreeze = false;
    const double realDt = std::max(0.0, step0);
    c->setRealDt(realDt);
    // Outside that case the sample is the raw step, not the one limited by MAX_DT, so slow frames
    // lower the frame rate by their full length.
    updateFps(step0 < 0 ? 0.0f : capped ? TARGET_FRAME_DURATION : static_cast<float>(raw));
    m_lastFrameTime = now;

    const double step = std::min(realDt, MAX_DT);
    const double dt = effectiveTimeScale * step;
    c->setDt(dt);
    m_lostTime += (realDt - step) + (1.0 - effectiveTimeScale) * step;
    c->setRealTime(now - m_startTime);
    const double currentTime = now - m_lostTime;
    c->setCurrentTime(currentTime);
    c->setTickTime(currentTime + m_tickAccumulator);
    // The accumulator holds game time that no tick has used yet; runTicks takes whole ticks from
    // it and leaves the remainder for the next frame.
    m_tickAccumulator += dt;
}

// Ticks come 180 times per second of real time whatever the time scale; each
// advances the game by the time scale times 1/180 s.
void Korrin::runTicks()
{
    GameClock* c = clock();
    // Scaling the tick keeps the number of ticks independent of the time scale: a 1/60 s frame
    // owes three ticks of 1/180 s at scale 1, and three of 1/360 s at scale 0.5.
    const double tick = c->effectiveTimeScale() * TICK_DURATION;
    // While paused the tick is 0 and the division below would have no meaning; the remainder and
    // the tick fraction stay untouched, so ticking resumes where it stopped.
    if (tick <= 0)
        return;
    // With 0.020 s collected at scale 1, 3.6 ticks are owed: three run now and 0.6 stays as the
    // fraction. If the scale drops to 0.001 while 0.005 s is still held, that remainder alone is
    // worth 900 ticks, so the limit of 180 applies.
    double n = std::floor(std::max(m_tickAccumulator, 0.0) / tick);
    const bool tooMany = n > MAX_TICKS_PER_FRAME;
    if (tooMany)
        n = MAX_TICKS_PER_FRAME;
    for (double i = 0; i < n; ++i) {
        // The count goes up before the stages run and the tick time only after them, so during a
        // tick the stages see its own number and its starting time.
        c->setTickCount(c->tickCount() + 1);
        runStage(UpdateStage::TickFirst);
        runStage(UpdateStage::TickEarly);
        runStage(UpdateStage::TickControl);
        runStage(UpdateStage::TickLogic);
        step("Box2dManager::update");
        // Physics steps by the scaled tick, after control and logic have had their turn and before
        // the stage that reads the outcome.
        Box2dManager::update(static_cast<float>(tick));
        runStage(UpdateStage::TickPostPhysics);
        c->setTickTime(c->tickTime() + tick);
    }
    m_tickAccumulator -= n * tick;
    // Drops the whole ticks beyond the limit but keeps the part of a tick left over, so the
    // fraction below stays under one and the next frame has no backlog.
    if (tooMany)
        m_tickAccumulator = std::fmod(m_tickAccumulator, tick);
    c->setTickFraction(m_tickAccumulator / tick);
}

// The frame's drawing; a frame not drawn drops its faces instead, so they
// neither pile up nor show in the next drawn frame.
void Korrin::drawOrDiscard(bool draw)
{
    RenderManager* render = the<RenderManager>();
    if (draw) {
        step("RenderContext::preDraw");
        the<RenderContext>()->preDraw();
        step("RenderManager::draw");
        render->draw();
    } else {
        step("RenderManager::discardFrame");
        render->discardFrame();
    }
}

// Draws and takes input while everything else stands still.
void Korrin::updateFrozen(bool draw)
{
    RenderManager* render = the<RenderManager>();
    step("RenderManager::lock");
    render->lock();
    step("InputManager::update");
    // Input is told that no time has passed, yet it still runs, because it may be what ends the
    // freeze.
    the<InputManager>()->update(0);
    step("RenderManager::predraw");
    render->predraw();
    // Only these two stages run while frozen; logic, simulation, ticks and actions are left out.
    runStage(UpdateStage::FrameAnimate);
    runStage(UpdateStage::FrameDraw);
    step("RenderManager::unlock");
    render->unlock();
    drawOrDiscard(draw);
    step("SoundManager::update");
    the<SoundManager>()->update();
    if (draw) {
        step("RenderContext::postDraw");
        the<RenderContext>()->postDraw();
    }
    step("ErrorViewer::update");
    m_errorViewer.update();
    // Set on every frozen frame, so the first normal frame afterwards caps its step, however long
    // the freeze was.
    m_afterFreeze = true;
}

void Korrin::shutdown()
{
    step("GameStateManager::onQuit");
    // The game state hears of the quit first, while saves, sound and rendering have not yet been
    // shut down.
    the<GameStateManager>()->onQuit();
    step("SavegameManager::shutdown");
    the<SavegameManager>()->shutdown();
    step("UniqueObjectManager::shutdown");
    the<UniqueObjectManager>()->shutdown();
    step("Logger::stop");
    logger.stop(); // later lines still reach the file, after the closing banner

    step("GUIManager::shutdown");
    // The hook is null when no editor is installed.
    if (editorHooks().shutdown)
        editorHooks().shutdown();
    step("NameDatabase::shutdown");
    NameDatabase::shutdown();
    step("GameStateManager::shutdown");
    the<GameStateManager>()->shutdown();
    step("SoundManager::shutdown");
    the<SoundManager>()->shutdown();
    step("SceneManager::shutdown");
    the<SceneManager>()->shutdown();
    step("SteamClient::shutdown");
    the<SteamClient>()->shutdown();
    step("RenderManager::shutdown");
    the<RenderManager>()->shutdown();
    step("ErrorViewer::shutdown");
    m_errorViewer.shutdown();

    step("FontManager::shutdown");
    // Fonts, atlases, textures, shaders and materials are shut down after the renderer, which has
    // stopped by then.
    the<FontManager>()->shutdown();
    step("TextureAtlasManager::shutdown");
    the<TextureAtlasManager>()->shutdown();
    step("TextureManager::shutdown");
    the<TextureManager>()->shutdown();
    step("ShaderManager::shutdown");
    the<ShaderManager>()->shutdown();
    step("MaterialManager::shutdown");
    the<MaterialManager>()->shutdown();
    step("AnimationManager::shutdown");
    the<AnimationManager>()->shutdown();
    step("LanguageManager::shutdown");
    the<LanguageManager>()->shutdown();

    step("EventManager::shutdown");
    the<EventManager>()->shutdown();
    step("ForceGridResourceManager::shutdown");
    the<ForceGridResourceManager>()->shutdown();
    step("RenderContext::shutdown");
    the<RenderContext>()->shutdown();
    step("InputManager::shutdown");
    the<InputManager>()->shutdown();
    step("Box2dManager::shutdown");
    Box2dManager::shutdown();
    step("TaskManager::shutdown");
    the<TaskManager>()->shutdown();
    step("ActionManager::shutdown");
    the<ActionManager>()->shutdown();
    step("PropertyManager::shutdown");
    // Most subsystems are down before the property system goes; property references and
    // configuration, which work with properties, follow it.
    shutdownProperties();
    step("PropertyReferenceManager::shutdown");
    the<PropertyReferenceManager>()->shutdown();
    step("ConfigurationManager::shutdown");
    the<ConfigurationManager>()->shutdown();

    step("KorrinGame::shutdown");
    // The game's last hook runs while the singletons still exist. It has to come before Terminate,
    // since m_game is a member of this object.
    if (m_game)
        m_game->shutdown();

    // Destroys every singleton, this object included: no member access below.
    step("Initializer::Terminate");
    Initializer::Terminate();
    // From here on only static functions and free functions are called. step() still works because
    // the observer is kept by MainLoop and not by this object.
    step("ClearFixedSymbols");
    ClearFixedSymbols();
    step("ComponentManager::shutdown");
    ComponentManager::shutdown();
}

void Korrin::setPaused(bool paused)
{
    // Setting the same value again returns early, so listeners hear only real changes.
    if (paused == this->paused())
        return;
    // The clock changes before the event goes out, so a listener asking paused() gets the new
    // value.
    clock()->setPaused(paused);
    emitGlobal("pauseToggled", this);
}

void Korrin::setFrozen(bool frozen)
{
    if (frozen == this->frozen())
        return;
    if (frozen) {
        m_freezeStartTime = System::getTime();
        the<SoundManager>()->freeze();
    } else {
        // A freeze from 100 s to 130 s adds 30 s here, and advanceClocks then goes on as if those
        // seconds had not passed. Several freezes add up.
        m_frozenTime += System::getTime() - m_freezeStartTime;
        the<SoundManager>()->unfreeze();
    }
    clock()->setFrozen(frozen);
    emitGlobal("frozenToggled", this);
}

void Korrin::setTimeScale(float scale)
{
    // Not a number, negative or infinite, game time would stand still or
    // leap: the default instead, and say so.
    if (!std::isfinite(scale) || scale < 0.0f) {
        KRN_LOG("timeScale %f is no time scale; using 1.0", double(scale));
        scale = 1.0f;
    }
    // Zero is accepted: game time stands still while paused() remains false.
    clock()->setTimeScale(scale);
}

void Korrin::setTimeScaleFactor(float factor) { clock()->requestTimeScaleFactor(factor); }

bool Korrin::editMode() const { return EditMode::on(); }

void Korrin::updateFps(float sample)
{
    // The oldest sample leaves the sum and the new one enters it, so the ring need not be added up
    // every frame. Sixty samples of 0.02 s make 1.2 s, hence 60 / 1.2 = 50 frames per second.
    // Slots not yet filled count as 0, so the figure settles after 60 frames.
    m_fpsSum -= m_fpsSamples[m_fpsIndex];
    m_fpsSamples[m_fpsIndex] = sample;
    m_fpsSum += sample;
    m_fpsIndex = (m_fpsIndex + 1) % FPS_BUFFER_SIZE;
    // A sum of 0, as after a step of no length, gives a rate of 0 instead of a division by zero.
    clock()->setFps(m_fpsSum > 0 ? static_cast<float>(FPS_BUFFER_SIZE) / m_fpsSum : 0.0f);
}

} // namespace KRN
