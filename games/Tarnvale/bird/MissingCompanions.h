#pragma once

#include "core/Notices.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace KorrinGames {

// Whether a bird component has all its companions (each a found flag and a
// class name). The first time some are missing (reported turns true) a
// warning "no <names>; <consequence>" goes out about the component.
inline bool companionsPresent(std::initializer_list<std::pair<bool, const char*>> companions, bool& reported,
                              const char* consequence, const KRN::Component* component)
{
    std::string missing;
    for (const auto& [found, name] : companions)
        if (!found)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    if (missing.empty())
        return true;
    if (!reported) {
        reported = true;
        KRN::Notices::notify(KRN::WarnLevel::Warning, ("no " + missing + "; " + consequence).c_str(), component);
    }
    return false;
}

} // namespace KorrinGames
