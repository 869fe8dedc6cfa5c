#include "components/audio/RealTime.h"

#include "Korrin/Korrin.h"

namespace KRN::AudioRealTime {

namespace {
Source g_source = nullptr;
} // namespace

double now()
{
    if (g_source)
        return g_source();
    return Singleton<Korrin>::exists() ? the<Korrin>()->realTime() : 0.0;
}

void setSource(Source source) { g_source = source; }

} // namespace KRN::AudioRealTime
