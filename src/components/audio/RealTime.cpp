/*
 * Hands out real time and the game step from a replacement function if one is set, else from
 * GameClock, else as 0; the two sources are replaced independently.
 */
#include "components/audio/RealTime.h"

#include "core/GameClock.h"

namespace KRN::AudioRealTime {

namespace {
Source g_source = nullptr;
Source g_stepSource = nullptr;
} // namespace

double now()
{
    if (g_source)
        return g_source();
    return Singleton<GameClock>::exists() ? the<GameClock>()->realTime() : 0.0;
}

void setSource(Source source) { g_source = source; }

double gameStep()
{
    if (g_stepSource)
        return g_stepSource();
    return Singleton<GameClock>::exists() ? the<GameClock>()->dt() : 0.0;
}

void setStepSource(Source source) { g_stepSource = source; }

} // namespace KRN::AudioRealTime
