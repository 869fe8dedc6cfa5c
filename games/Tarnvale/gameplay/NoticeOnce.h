#pragma once

#include "core/Notices.h"

namespace KRN {
class Component;
}

namespace KorrinGames {

// True when `part` is there; otherwise one warning about the component per
// kind of missing part (its bit in `noticed`), and false.
inline bool noticeOnce(const KRN::Component* component, unsigned& noticed, const void* part, unsigned bit,
                       const char* text)
{
    if (part)
        return true;
    if (!(noticed & bit)) {
        noticed |= bit;
        KRN::Notices::notify(KRN::WarnLevel::Warning, text, component);
    }
    return false;
}

} // namespace KorrinGames
