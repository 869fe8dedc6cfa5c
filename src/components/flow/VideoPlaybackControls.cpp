/*
 * Connects five global events to the VideoPlayback singleton and to the sound, sprite and panel
 * around it. The handlers are connected at SceneLoaded. onPlay schedules the start and the later
 * activation, and update ticks the player while the component is active; the ending and stop
 * handlers deactivate it again. Handles of what was scheduled are kept in m_tasks and m_sequences
 * so that deInit can withdraw them.
 */
#include "components/flow/VideoPlaybackControls.h"

#include "actions/ActionManager.h"
#include "actions/ComponentActions.h"
#include "actions/CoreActions.h"
#include "audio/SoundManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/tasks/TaskManager.h"
#include "platform/os/System.h"

#include <algorithm>

namespace KRN {

namespace {

VideoPlayback* player() { return the<VideoPlayback>(); }

// The event is looked up by name alone, with no node, so every sender of that global event reaches
// the handler.
template <void (VideoPlaybackControls::*Method)(void*)>
void listen(VideoPlaybackControls* self, const char* name)
{
    EventManager* events = the<EventManager>();
    Event* event = events->getEvent(Symbolize(name));
    event->connectMethod<VideoPlaybackControls, Method>(self);
    events->addSubscriber(self, event);
}

} // namespace

void VideoPlaybackControls::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_tasks.clear();
        m_sequences.clear();
    } else if (stage == InitStage::SceneLoaded) {
        listen<&VideoPlaybackControls::onPlay>(this, "playVideo");
        listen<&VideoPlaybackControls::onStop>(this, "stopVideo");
        listen<&VideoPlaybackControls::onVideoPlaybackLoading>(this, "videoPlaybackLoading");
        listen<&VideoPlaybackControls::onVideoPlaybackStarting>(this, "videoPlaybackStarting");
        listen<&VideoPlaybackControls::onVideoPlaybackEnding>(this, "videoPlaybackEnding");
    }
}

void VideoPlaybackControls::deInit()
{
    // What the plays scheduled must not reach a component that is gone.
    if (Singleton<ActionManager>::exists())
        for (PoolHandle sequence : m_sequences)
            the<ActionManager>()->removeAction(sequence);
    // The managers are tested for existence because deInit can also run while the singletons are
    // being torn down.
    if (Singleton<TaskManager>::exists())
        for (PoolHandle task : m_tasks)
            the<TaskManager>()->cancel(task, true);
    m_sequences.clear();
    m_tasks.clear();
    Super::deInit();
}

void VideoPlaybackControls::update(UpdateStage::Enum) { player()->update(); }

void VideoPlaybackControls::setSpriteActive(bool active)
{
    // Found by name, so this code needs no SpriteRenderer header. Where that type is not
    // registered, the call does nothing.
    const u32 type = ComponentManager::typeSafe(FindFixedSymbol("SpriteRenderer"));
    if (type == ComponentManager::unregisteredType || !owner())
        return;
    if (Component* sprite = owner()->getComponentByType(type, true))
        sprite->setActive(active);
}

void VideoPlaybackControls::setPanelActive(bool active)
{
    // A scene without the panel is accepted: nothing is shown or hidden then.
    if (Node* panel = NodeManager::getNode(FindSymbol("videoTransitionPanel")))
        panel->setActive(active);
}

void VideoPlaybackControls::onPlay(void*)
{
    setPanelActive(true);
    // Handles of tasks and actions that ended name nothing: forget them.
    TaskManager* tasks = the<TaskManager>();
    ActionManager* actions = the<ActionManager>();
    // Pruned at each play, so the lists hold only handles that are still valid plus those of the
    // new play, however many videos have run.
    std::erase_if(m_tasks, [tasks](PoolHandle h) { return !tasks->isValid(h); });
    std::erase_if(m_sequences, [actions](PoolHandle h) { return !actions->getAction(h); });

    const PoolHandle start = Task0<void>::createTask<VideoPlayback, &VideoPlayback::start>(player());
    tasks->addTask(0.0f, start, true, false);
    m_tasks.push_back(start);
    // The sequence keeps a pointer to this component until its delay has passed, which is why its
    // handle is recorded for deInit.
    m_sequences.push_back(actions->runRealtimeSequence(
        {new Actions::Delay(1.0f), new Actions::SetComponentActive(this, true), new Actions::Task(start, true)}));
}

void VideoPlaybackControls::onVideoPlaybackLoading(void*) { the<SoundManager>()->activateVideoPlayback(true); }

void VideoPlaybackControls::onVideoPlaybackStarting(void*)
{
    setSpriteActive(true);
    setPanelActive(false);
}

void VideoPlaybackControls::onVideoPlaybackEnding(void*)
{
    the<SoundManager>()->activateVideoPlayback(false);
    setSpriteActive(false);
    // Ends the per-frame player updates until the next play activates the component again.
    setActive(false);
}

void VideoPlaybackControls::onStop(void*)
{
    // Unlike the ending, a stop comes from outside the player, so the player has to be told first.
    player()->stop();
    the<SoundManager>()->activateVideoPlayback(false);
    setSpriteActive(false);
    // A stop before the video started would otherwise leave the panel up.
    setPanelActive(false);
    setActive(false);
}

KRN_REGISTER_COMPONENT(VideoPlaybackControls)

} // namespace KRN
