/*
 * Each shake goes through shake(), which the switch-on, the round start, the callback and its own
 * repeat task all reach. A run starts the camera actions and, if the pause range allows, schedules
 * the next run, so one call keeps a chain going until switching off cancels it. The chain hangs on
 * a single task handle, which deInit() cancels and clears. The events are looked up at
 * SceneLoaded, and shake() fills them in itself when it runs earlier.
 */
#include "components/flow/ShakeCamera.h"

#include "actions/ActionManager.h"
#include "actions/CameraActions.h"
#include "actions/CoreActions.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

#include <cstdlib>

namespace KRN {

KRN_REGISTER_COMPONENT(ShakeCamera)

namespace {

// Uniform in [low, high] (or [high, low]): rand() / 2147483647 in double, as f32.
float draw(V2f range)
{
    const float r = float(double(std::rand()) / 2147483647.0);
    // With r = 0.25, (5, 10) gives 6.25 and (10, 5) gives 8.75; equal ends give that value.
    return range.x + (range.y - range.x) * r;
}

} // namespace

void ShakeCamera::declareProperties(ComponentProperties<ShakeCamera>& p)
{
    p.field("durationRange", &ShakeCamera::m_durationRange, &Def::durationRange);
    p.field("pauseRange", &ShakeCamera::m_pauseRange, &Def::pauseRange);
    p.field("startMagnitude", &ShakeCamera::m_startMagnitude, &Def::startMagnitude, "step=0.5 min=0 max=50");
    p.field("endMagnitude", &ShakeCamera::m_endMagnitude, &Def::endMagnitude, "step=0.5 min=0 max=50");
    p.field("autoStart", &ShakeCamera::m_autoStart, &Def::autoStart);
    p.callback("shake", &ShakeCamera::shake);
}

void ShakeCamera::init(void* data, InitStage::Enum stage)
{
    Component::init(data, stage);
    EventManager* events = Singleton<EventManager>::instance();
    if (stage == InitStage::Allocated) {
        const Def defaults;
        m_durationRange = defaults.durationRange;
        m_pauseRange = defaults.pauseRange;
        m_startMagnitude = defaults.startMagnitude;
        m_endMagnitude = defaults.endMagnitude;
        m_autoStart = defaults.autoStart;
        m_repeatTask = PoolHandle();
        m_startEvent = EventHandle();
        m_stopEventName = Symbol();
        m_listening = false;
    } else if (stage == InitStage::SceneLoaded) {
        m_startEvent = events->getEventHandle(Symbolize("cameraShakeStarted"));
        m_stopEventName = Symbolize("cameraShakeStopped");
    } else if (stage == InitStage::LevelStarted) {
        // Without the flag a second LevelStarted would connect the handler again, and one round
        // start would shake twice.
        if (!m_listening) {
            if (Event* e = events->getEvent(Symbolize("roundStarts"))) {
                e->connectMethod<ShakeCamera, &ShakeCamera::onRoundStarts>(this);
                events->addSubscriber(this, e);
            }
            m_listening = true;
        }
        if (m_autoStart)
            setActive(true);
    }
}

void ShakeCamera::deInit()
{
    if (!m_repeatTask.isNull() && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_repeatTask, true);
    m_repeatTask = PoolHandle();
    Component::deInit();
}

PoolHandle ShakeCamera::repeatTask()
{
    TaskManager* tasks = Singleton<TaskManager>::instance();
    // One task serves all repeats, so cancelling this handle is enough to stop the next shake.
    if (m_repeatTask.isNull() || !tasks->isValid(m_repeatTask))
        m_repeatTask = createTask<&ShakeCamera::shake>(this);
    return m_repeatTask;
}

bool ShakeCamera::repeatPending() const
{
    return !m_repeatTask.isNull() && Singleton<TaskManager>::exists() &&
           the<TaskManager>()->isPending(m_repeatTask);
}

float ShakeCamera::timeUntilRepeat() const
{
    return repeatPending() ? the<TaskManager>()->timeUntilCompletion(m_repeatTask) : 0.0f;
}

void ShakeCamera::shake()
{
    // Before SceneLoaded (or after the events were cleared) the start event
    // is resolved here, never emitted through an unresolved handle.
    EventManager* events = Singleton<EventManager>::instance();
    Event* started = events->resolve(m_startEvent);
    if (!started) {
        m_startEvent = events->getEventHandle(Symbolize("cameraShakeStarted"));
        started = events->resolve(m_startEvent);
    }
    if (started)
        started->emit(this);
    if (m_stopEventName.empty())
        m_stopEventName = Symbolize("cameraShakeStopped");

    // Drawn once for all cameras, so their shakes share one length and the pause below counts from
    // a common end.
    const float d = draw(m_durationRange);
    if (Singleton<RenderManager>::exists()) {
        ActionManager* actions = Singleton<ActionManager>::instance();
        for (Camera2D* camera : Singleton<RenderManager>::instance()->activeCameras())
            actions->runSequence({new Actions::ShakeCamera(camera, d, m_startMagnitude, m_endMagnitude),
                                  new Actions::SendComponentEvent(nullptr, m_stopEventName, this), nullptr});
    }

    // Only the first component decides about repeating: (0, 10) never repeats. With d = 0.5 and p
    // = 7 the next shake is due 7.5 s from now. This stands outside the camera block, so the
    // repetition goes on even without a render manager.
    if (m_pauseRange.x > 1e-6f) {
        const float p = draw(m_pauseRange);
        Singleton<TaskManager>::instance()->addTask(d + p, repeatTask(), false, false);
    }
}

void ShakeCamera::onRoundStarts(void*)
{
    // The subscription stays while the component is off, so the state is checked here.
    if (active())
        shake();
}

void ShakeCamera::setActive(bool on)
{
    Component::setActive(on);
    if (initStage() < InitStage::LevelStarted)
        return;
    // The old state is not compared, so switching on a component that is already on shakes once
    // more. Switching off keeps the handle, and repeatTask() can reuse the task while the manager
    // holds it valid.
    if (on)
        shake();
    else if (!m_repeatTask.isNull() && Singleton<TaskManager>::exists())
        the<TaskManager>()->cancel(m_repeatTask, false);
}

} // namespace KRN
