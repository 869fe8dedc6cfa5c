#pragma once

// The shipped packages' level lists as their files in the source tree give
// them: the game's own ("master") and the yard levels' ("yards").
#include "common/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace KRN::Test {

// The names of a comma-separated list as the data writes them, each
// trimmed, empty ones left out.
inline std::vector<std::string> commaList(const std::string& text)
{
    std::vector<std::string> names;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t to = text.find(',', from);
        if (to == std::string::npos)
            to = text.size();
        std::string name = text.substr(from, to - from);
        name.erase(0, name.find_first_not_of(" \t\n"));
        name.erase(name.find_last_not_of(" \t\n") + 1);
        if (!name.empty())
            names.push_back(name);
        from = to + 1;
    }
    return names;
}

// The "levels" of "data/Tarnvale/packages/<package>.package.xml" in their
// order, each trimmed; empty, with a failure, when the file cannot be read.
inline std::vector<std::string> shippedPackageLevels(const std::string& package)
{
    const std::string path = sourceDir() + "/data/Tarnvale/packages/" + package + ".package.xml";
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str()) || !document.RootElement()) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    const char* list = document.RootElement()->Attribute("levels");
    return commaList(list ? list : "");
}

inline bool isYardLevel(const std::string& level) { return level.rfind("yard_", 0) == 0; }

} // namespace KRN::Test
