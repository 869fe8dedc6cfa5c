/*
 * Passes step labels and pause requests from lower layers to hooks the application installs.
 * Without an observer a step does nothing; without a pause setter the game clock is paused
 * directly.
 */
#include "core/MainLoop.h"

#include "core/GameClock.h"

#include <utility>

namespace KRN {

namespace {

MainLoop::StepObserver& mainLoopStepObserver()
{
    // Built on first use, so static initialisers elsewhere can already install it.
    static MainLoop::StepObserver observer;
    return observer;
}

MainLoop::PauseSetter g_mainLoopPauseSetter = nullptr;

} // namespace

void MainLoop::setStepObserver(StepObserver observer) { mainLoopStepObserver() = std::move(observer); }

const MainLoop::StepObserver& MainLoop::stepObserver() { return mainLoopStepObserver(); }

void MainLoop::step(const char* label)
{
    if (const StepObserver& observer = mainLoopStepObserver())
        observer(label);
}

void MainLoop::setPaused(bool paused)
{
    if (g_mainLoopPauseSetter)
        g_mainLoopPauseSetter(paused);
    else
        the<GameClock>()->setPaused(paused);
}

MainLoop::PauseSetter MainLoop::setPauseSetter(PauseSetter setter) { return std::exchange(g_mainLoopPauseSetter, setter); }

} // namespace KRN
