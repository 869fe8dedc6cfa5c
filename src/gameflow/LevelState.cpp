/*
 * Runs a level's scene from entry to exit as one state of the game-state machine. describeScene
 * collects the level's names, the active package's folders and the save-user flag into one
 * SceneDescription, and onEnter hands that to the scene manager. Entry then keeps a handle to a
 * label component, which update resolves again on each call before it touches the label. onExit
 * reports to the statistics and unloads the scene, while the destructor makes the scene manager
 * forget the state. StartupState only passes control on to the start level.
 */
#include "gameflow/LevelState.h"

#include "componentsystem/ComponentManager.h"
#include "core/EditMode.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "core/MainLoop.h"
#include "core/Node.h"
#include "core/PropertyManager.h"
#include "core/SceneManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/Logger.h"
#include "stats/StatisticsManager.h"
#include "utils/StringUtils.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace KRN {

namespace {

// Numbers the level entries in the log.
unsigned g_levelTransitionCount = 0;

} // namespace

LevelState::LevelState(const std::vector<FixedSymbol>& environments)
    : State(""), m_environments(environments), m_kind(FixedSymbolize("Level"))
{
}

LevelState::~LevelState()
{
    // describeScene stores this state's address as the scene's owner, which must not outlive it.
    // The check lets a state be destroyed when there is no scene manager.
    if (Singleton<SceneManager>::exists())
        Singleton<SceneManager>::instance()->forgetScene(this);
}

SceneDescription describeScene(const LevelState* level)
{
    SceneDescription scene;
    const PackageManager* packages = Singleton<PackageManager>::instance();
    scene.dataFolder = packages->currentDataFolder().c_str();
    scene.globalFolder = packages->currentGlobalFolder().c_str();
    // With no active package isCorePackageActive is true, so this is false.
    scene.userData = !packages->isCorePackageActive();
    scene.editable = packages->isEditablePackageActive();
    scene.saveUser = Singleton<SavegameManager>::exists() && !Singleton<SavegameManager>::instance()->user().empty();
    // The package fields and the save-user flag are set by now; the level fields keep their
    // defaults.
    if (!level)
        return scene;
    scene.hasLevel = true;
    scene.levelName = level->levelName();
    scene.environments = level->environments();
    // The state's name (kind, point, level); a state the machine did not
    // name goes by its level name.
    scene.forceGridLevel = level->name().empty() ? level->levelName().c_str() : level->name().c_str();
    scene.forceGridSuffix = level->forceGridSuffix();
    scene.owner = level;
    return scene;
}

Symbol LevelState::forceGridName() const
{
    // The two parts are joined without a separator: "cave" with the suffix "_b" gives "cave_b", so
    // the suffix has to bring its own.
    return Symbolize((std::string(m_levelName.c_str()) + m_forceGridSuffix.c_str()).c_str());
}

void LevelState::onEnter()
{
    Singleton<SceneManager>::instance()->loadScene(describeScene(this));
    // Without a running main loop the scene is loaded, but the label lookup, the event, the log
    // entry and the count are left out.
    if (!MainLoop::running())
        return;

    // Cleared first, so that a level without the label does not keep the handle from an earlier
    // entry.
    m_statsLabel = PoolHandle();
    if (Node* node = Node::find(Symbolize("editModeStatsLabel"))) {
        const FixedSymbol labelClass = FindFixedSymbol("BitmapFontLabel");
        if (Component* label = ComponentManager::getComponentThatImplements(labelClass, node->components()))
            m_statsLabel = label->handle;
    }

    char event[128];
    // The default kind "Level" gives "onStartLevelLevel". A longer kind is cut so that the name
    // fits the buffer.
    std::snprintf(event, sizeof event, "onStartLevel%s", m_kind.c_str());
    if (Event* e = Singleton<EventManager>::instance()->getEvent(Symbolize(StringUtils::trim(event))))
        e->emit(this);
    KRN_LOG("%d: Loading level %s of kind %s", int(g_levelTransitionCount), name().c_str(), m_kind.c_str());
    // Counted after the log line, so the first entry is numbered 0.
    ++g_levelTransitionCount;
}

void LevelState::update()
{
    State::update();
    // Held by handle: the editor may delete the label meanwhile.
    Component* label = m_statsLabel ? ComponentManager::resolveHandle(m_statsLabel) : nullptr;
    if (!label || label->state() == Component::Free)
        return;
    if (!EditMode::on()) {
        // The label is switched only when its state differs, not on each update.
        if (label->active())
            label->setActive(false);
        return;
    }
    if (!label->active())
        label->setActive(true);
    const Package* package = Singleton<PackageManager>::instance()->activePackage();
    const char* stateName = name().c_str();
    // The text after the first point is shown: "Level.cave" shows "cave", and a name without a
    // point shows nothing.
    const char* point = std::strchr(stateName, '.');
    const GameClock* clock = the<GameClock>();
    char text[512];
    // A time scale of 0.5 becomes 50 and prints as "[ 50%]"; the cast drops any fraction of a
    // percent.
    std::snprintf(text, sizeof text, "%2.1fFPS [%3d%%] %s - %s", double(clock->fps()),
                  int(clock->effectiveTimeScale() * 100.0), package ? package->friendlyName.c_str() : "",
                  point ? point + 1 : "");
    if (PropertyBase* property = label->getProperty("text"))
        property->setString(label, text);
}

void LevelState::onExit()
{
    // Comes before the unload, while the level's scene is still there.
    Singleton<StatisticsManager>::instance()->levelUnloading();
    Singleton<SceneManager>::instance()->unloadCurrentScene();
}

void StartupState::onEnter() { Singleton<GameStateManager>::instance()->loadStartLevel(); }

} // namespace KRN
