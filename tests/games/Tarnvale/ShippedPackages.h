#pragma once

// The shipped packages' level lists as their files in the source tree give
// them: the game's own ("master") and the yard levels' ("yards").
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace KRN::Test {

// The "levels" of "data/Tarnvale/packages/<package>.package.xml" in their
// order, each trimmed; empty, with a failure, when the file cannot be read.
inline std::vector<std::string> shippedPackageLevels(const std::string& package)
{
    const std::string path = sourceDir() + "/data/Tarnvale/packages/" + package + ".package.xml";
    TiXmlDocument document;
    std::vector<std::string> levels;
    if (!document.LoadFile(path.c_str()) || !document.RootElement()) {
        ADD_FAILURE() << "cannot read " << path;
        return levels;
    }
    const char* list = document.RootElement()->Attribute("levels");
    const std::string text = list ? list : "";
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t to = text.find(',', from);
        if (to == std::string::npos)
            to = text.size();
        std::string level = text.substr(from, to - from);
        level.erase(0, level.find_first_not_of(" \t\n"));
        level.erase(level.find_last_not_of(" \t\n") + 1);
        if (!level.empty())
            levels.push_back(level);
        from = to + 1;
    }
    return levels;
}

inline bool isYardLevel(const std::string& level) { return level.rfind("yard_", 0) == 0; }

} // namespace KRN::Test
