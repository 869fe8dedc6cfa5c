/*
 * Turns a folder of level descriptors into a list of levels and a map from group name to
 * environment names. loadFolder empties both, walks the sorted file names and adds one entry for
 * each descriptor that passes its checks, so the list follows the order of the file names. Each
 * entry carries the key under which its environments are filed, and getEnvironmentGroup takes that
 * key back. Entries reached through levels() must not be held across another load.
 */
#include "core/gameManagement/LevelCollection.h"

#include "platform/File.h"
#include "platform/Logger.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace KRN {

namespace {

constexpr const char* DescriptorSuffix = ".desc.xml";

// Null both for a missing child and for a child without the attribute, so callers need one test.
// The text belongs to the document and is gone when the document is destroyed.
const char* childValue(const TiXmlElement* root, const char* child)
{
    const TiXmlElement* element = root->FirstChildElement(child);
    return element ? element->Attribute("value") : nullptr;
}

} // namespace

void LevelCollection::loadFolder(const char* dataFolder, const std::vector<FixedSymbol>* levelList, bool shippedData)
{
    m_environmentGroups.clear();
    m_levels.clear();
    // The parts are joined without a slash, so dataFolder must bring its own: "data/" gives
    // "data/levels".
    const std::string folder = std::string(dataFolder ? dataFolder : "") + "levels";
    std::vector<std::string> files;
    File::listFiles(files, folder.c_str(), DescriptorSuffix);
    std::sort(files.begin(), files.end());
    const size_t suffix = std::strlen(DescriptorSuffix);
    for (const std::string& file : files) {
        // The size test comes first because it keeps the subtraction from wrapping below zero.
        // "meadow.desc.xml" has 15 characters and the suffix 9, which leaves "meadow"; a file
        // named just ".desc.xml" would leave no level name.
        if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, DescriptorSuffix) != 0)
            continue;
        const FixedSymbol level = FixedSymbolize(file.substr(0, file.size() - suffix).c_str());
        // A null list lets every level through, while an empty list lets none through.
        if (levelList && std::find(levelList->begin(), levelList->end(), level) == levelList->end())
            continue;
        const std::string path = folder + "/" + file;
        TiXmlDocument document;
        const bool read = shippedData ? XmlUtils::loadDocument(document, path.c_str(), false)
                                      : XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false);
        if (!read) {
            if (document.Error())
                KRN_LOG("Level descriptor '%s' is not well-formed XML (%s at row %i, col %i); the level is skipped",
                        path.c_str(), document.ErrorDesc(), document.ErrorRow(), document.ErrorCol());
            continue;
        }
        const TiXmlElement* root = document.FirstChildElement();
        const char* kind = root ? childValue(root, "kind") : nullptr;
        const char* envs = root ? childValue(root, "envs") : nullptr;
        // Only absent values skip the level; an empty string is not null and passes.
        if (!kind || !envs)
            continue;
        std::vector<FixedSymbol> environments;
        for (const std::string& env : StringUtils::splitString(envs, ",", true)) {
            // Environment names become file names.
            if (!PathUtils::isPlainName(env.c_str())) {
                KRN_LOG("Level %s: environment name '%s' is not a plain file name; it is left out", level.c_str(),
                        env.c_str());
                continue;
            }
            environments.push_back(FixedSymbolize(env.c_str()));
        }
        const FixedSymbol kindName = FixedSymbolize(kind);
        // Level "meadow" of kind "Level" gets the group "env.meadow.Level".
        const std::string group = std::string("env.") + level.c_str() + "." + kindName.c_str();
        const FixedSymbol groupName = FixedSymbolize(group.c_str());
        m_environmentGroups.emplace(groupName, environments);
        m_levels.push_back({level, kindName, groupName});
    }
}

std::vector<FixedSymbol> LevelCollection::getEnvironmentGroup(FixedSymbol group) const
{
    auto it = m_environmentGroups.find(group);
    return it == m_environmentGroups.end() ? std::vector<FixedSymbol>() : it->second;
}

} // namespace KRN
