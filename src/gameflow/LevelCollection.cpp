/*
 * Builds the catalogue of levels from XML descriptors and keeps the sets, environment groups, kind
 * texts and hints, looked up by interned name. loadFolder empties groups and sets, then passes
 * each accepted descriptor through addLevelToSet into "default"; loadKinds and loadHints refill
 * maps of their own and can run in either order. getSet creates a missing set, while findSet
 * leaves the catalogue as it is. Since loadFolder drops every set, custom sets must be filled
 * again after it, and references into sets taken earlier are dead. copyLevel and createNewLevel
 * work on files and the package's level list, not on these maps.
 */
#include "gameflow/LevelCollection.h"

#include "gameflow/PackageManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace KRN {

namespace {

constexpr const char* DescriptorSuffix = ".desc.xml";
// One item of a list attribute is at most this long.
constexpr size_t MaxListItem = 2047;

// Null both for a missing child and for a child without the attribute, so the caller tests once.
// The text belongs to the document and lives no longer than it.
const char* childValue(const TiXmlElement* root, const char* child)
{
    const TiXmlElement* element = root->FirstChildElement(child);
    return element ? element->Attribute("value") : nullptr;
}

FixedSymbol lookup(const std::map<FixedSymbol, FixedSymbol>& map, FixedSymbol kind)
{
    auto it = map.find(kind);
    return it == map.end() ? FixedSymbol() : it->second;
}

// A source level is a level of the folder or one of its level templates.
bool acceptedSourceLevel(const char* level)
{
    // The prefix has ten characters and is stripped once; only the rest must be a plain name, so
    // "templates/cave" is checked as "cave".
    if (level && std::strncmp(level, "templates/", 10) == 0)
        level += 10;
    return PathUtils::isPlainName(level);
}

} // namespace

// These three are ordinary keys of the set map. After loadFolder only "default" exists, and only
// if a level was accepted; the others appear when getSet or createSet first asks for them.
FixedSymbol LevelCollection::defaultSetName() { return FixedSymbolize("default"); }
FixedSymbol LevelCollection::customSetName() { return FixedSymbolize("RANDOM"); }
FixedSymbol LevelCollection::multiplayerSetName() { return FixedSymbolize("Multiplayer"); }

// The folder name is joined without a separator, so it must bring its own: "data/" gives
// "data/levels". A null folder gives the relative "levels". Kinds and hints are not touched.
void LevelCollection::loadFolder(const char* dataFolder, const std::vector<FixedSymbol>* levelList, bool shippedData)
{
    m_environmentGroups.clear();
    m_sets.clear();
    const std::string folder = std::string(dataFolder ? dataFolder : "") + "levels";
    std::vector<std::string> files;
    File::listFiles(files, folder.c_str(), DescriptorSuffix);
    // Folder listings come in no particular order.
    std::sort(files.begin(), files.end());
    const size_t suffix = std::strlen(DescriptorSuffix);
    for (const std::string& file : files) {
        // "meadow.desc.xml" has 15 characters and the suffix 9, which leaves the level name
        // "meadow". A file named just ".desc.xml" would leave an empty name, hence the size test,
        // which also keeps the subtraction from wrapping below zero.
        if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, DescriptorSuffix) != 0)
            continue;
        const FixedSymbol level = FixedSymbolize(file.substr(0, file.size() - suffix).c_str());
        // Tested before the file is opened, so a malformed descriptor of an unlisted level has no
        // effect. A null list lets every level through.
        if (levelList && std::find(levelList->begin(), levelList->end(), level) == levelList->end())
            continue;
        const std::string path = folder + "/" + file;
        TiXmlDocument document;
        const bool read = shippedData ? XmlUtils::loadDocument(document, path.c_str(), false)
                                      : XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false);
        if (!read) {
            // The document's own parse error decides whether there is something to report; a read
            // that failed without one skips the level with no message from here.
            if (document.Error())
                KRN_LOG("Level descriptor '%s' is not well-formed XML (%s at row %i, col %i); the level is skipped",
                        path.c_str(), document.ErrorDesc(), document.ErrorRow(), document.ErrorCol());
            continue;
        }
        const TiXmlElement* root = document.FirstChildElement();
        // Both pointers refer to text inside the document, which is destroyed at the end of this
        // pass; they have to be interned or split before then.
        const char* kind = root ? childValue(root, "kind") : nullptr;
        const char* envs = root ? childValue(root, "envs") : nullptr;
        if (!kind || !envs)
            continue;
        std::vector<FixedSymbol> environments;
        // Each item is taken by value because an overlong one is cut in place, before the name
        // check sees it.
        for (std::string env : StringUtils::splitString(envs, ",", true)) {
            if (env.size() > MaxListItem)
                env.resize(MaxListItem);
            // Environment names become file names.
            if (!PathUtils::isPlainName(env.c_str())) {
                KRN_LOG("Level %s: environment name '%s' is not a plain file name; it is left out", level.c_str(),
                        env.c_str());
                continue;
            }
            environments.push_back(FixedSymbolize(env.c_str()));
        }
        const FixedSymbol kindName = FixedSymbolize(kind);
        const std::string group = std::string("env.") + level.c_str() + "." + kindName.c_str();
        const FixedSymbol groupName = FixedSymbolize(group.c_str());
        // The group is stored even when every environment name was refused: the level still enters
        // "default", with an empty list behind a key such as "env.meadow.Hunt".
        m_environmentGroups.emplace(groupName, environments);
        addLevelToSet(level, kindName, groupName, defaultSetName());
    }
}

void LevelCollection::loadKinds()
{
    m_kindDisplayNames.clear();
    m_kindDescriptions.clear();
    m_kindAltDescriptions.clear();
    // The order of the two folders decides which text wins, because emplace below leaves an
    // existing key alone. A file that cannot be loaded is passed over and the other one still
    // counts.
    for (FixedSymbol folder : {System::globalResourcePath(), System::projectResourcePath()}) {
        const std::string path = std::string(folder.c_str()) + "configuration/kinds.xml";
        TiXmlDocument document;
        if (!XmlUtils::loadDocument(document, path.c_str(), false) || !document.FirstChildElement()) {
            KRN_LOG("Cannot load kind file '%s', skipping", path.c_str());
            continue;
        }
        for (const TiXmlElement* e = document.FirstChildElement()->FirstChildElement("kind"); e;
             e = e->NextSiblingElement("kind")) {
            // The first element for a kind fixes all three of its texts, so a repeated kind within
            // one file is ignored as well.
            const FixedSymbol name = FixedSymbolize(e->Attribute("name"));
            // The first file's texts stay: the global file wins.
            m_kindDisplayNames.emplace(name, FixedSymbolize(e->Attribute("displayName")));
            m_kindDescriptions.emplace(name, FixedSymbolize(e->Attribute("description")));
            m_kindAltDescriptions.emplace(name, FixedSymbolize(e->Attribute("alternativeDescription")));
        }
    }
}

void LevelCollection::loadHints()
{
    // Cleared before the file is tried, so a failed load leaves no hints rather than the earlier
    // ones.
    m_hints.clear();
    const std::string path = std::string(System::projectResourcePath().c_str()) + "configuration/hints.xml";
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(document, path.c_str(), false) || !document.FirstChildElement()) {
        KRN_LOG("No hints file to load: '%s'", path.c_str());
        return;
    }
    for (const TiXmlElement* e = document.FirstChildElement()->FirstChildElement("hint"); e;
         e = e->NextSiblingElement("hint")) {
        const char* kind = e->Attribute("kind");
        const char* hint = e->Attribute("hint");
        // Equal keys are kept side by side in the multimap, so a kind collects as many hints as
        // the file gives it.
        if (kind && *kind && hint && *hint)
            m_hints.emplace(FixedSymbolize(kind), FixedSymbolize(hint));
    }
}

// An existing set is emptied and gets the new second name, but keeps its creation order and thus
// its place in getSets.
LevelCollection::LevelSet& LevelCollection::createSet(FixedSymbol name, FixedSymbol second)
{
    auto it = m_sets.find(name);
    if (it == m_sets.end()) {
        LevelSet set;
        set.name = name;
        // Sets are never removed singly, only all together in loadFolder, so the count is an
        // unused number: the third set made gets 2.
        set.creationOrder = unsigned(m_sets.size());
        it = m_sets.emplace(name, std::move(set)).first;
    }
    it->second.levels.clear();
    it->second.second = second;
    return it->second;
}

void LevelCollection::clearSet(FixedSymbol name)
{
    auto it = m_sets.find(name);
    if (it != m_sets.end())
        it->second.levels.clear();
}

// Map nodes do not move, so the reference survives the creation of further sets and ends only when
// loadFolder clears the map.
LevelCollection::LevelSet& LevelCollection::getSet(FixedSymbol name)
{
    auto it = m_sets.find(name);
    if (it != m_sets.end())
        return it->second;
    LevelSet set;
    set.name = name;
    set.creationOrder = unsigned(m_sets.size());
    return m_sets.emplace(name, std::move(set)).first->second;
}

const LevelCollection::LevelSet* LevelCollection::findSet(FixedSymbol name) const
{
    auto it = m_sets.find(name);
    return it == m_sets.end() ? nullptr : &it->second;
}

// No check for duplicates: adding the same level twice gives two entries. A later append may
// reallocate the vector and end the returned reference.
LevelCollection::LevelEntry& LevelCollection::addLevelToSet(FixedSymbol level, FixedSymbol kind,
                                                            FixedSymbol environmentGroup, FixedSymbol set)
{
    return getSet(set).levels.emplace_back(LevelEntry{level, kind, environmentGroup, {}});
}

LevelCollection::LevelEntry& LevelCollection::addLevelToSet(FixedSymbol level, FixedSymbol kind,
                                                            const std::vector<FixedSymbol>& environments,
                                                            FixedSymbol set)
{
    return getSet(set).levels.emplace_back(LevelEntry{level, kind, FixedSymbol(), environments});
}

std::vector<FixedSymbol> LevelCollection::getSets() const
{
    // The map iterates in key order, so pointers to its sets are sorted by creation order instead;
    // copying the sets with their levels is not needed.
    std::vector<const LevelSet*> sets;
    for (const auto& entry : m_sets)
        sets.push_back(&entry.second);
    std::sort(sets.begin(), sets.end(),
              [](const LevelSet* a, const LevelSet* b) { return a->creationOrder < b->creationOrder; });
    std::vector<FixedSymbol> names;
    for (const LevelSet* set : sets)
        names.push_back(set->name);
    return names;
}

std::vector<FixedSymbol> LevelCollection::getEnvironmentGroup(FixedSymbol group) const
{
    auto it = m_environmentGroups.find(group);
    return it == m_environmentGroups.end() ? std::vector<FixedSymbol>() : it->second;
}

// Not const because getSet may add the set it is asked about.
bool LevelCollection::containsLevel(FixedSymbol set, FixedSymbol level, FixedSymbol kind)
{
    const std::vector<LevelEntry>& levels = getSet(set).levels;
    return std::any_of(levels.begin(), levels.end(),
                       [&](const LevelEntry& e) { return e.name == level && e.kind == kind; });
}

void LevelCollection::copyIntoCustomSet(FixedSymbol set)
{
    // Copied first: the set may be "RANDOM" itself.
    const std::vector<LevelEntry> levels = getSet(set).levels;
    LevelSet& custom = getSet(customSetName());
    custom.levels.clear();
    // For "RANDOM" itself the copy is not put back, so the set stays empty.
    if (set != customSetName())
        custom.levels = levels;
}

void LevelCollection::removeFromCustomSet(FixedSymbol level, FixedSymbol kind)
{
    // Only the first match goes and the rest keep their order: with entries A, B, A, removing A
    // leaves B, A.
    std::vector<LevelEntry>& levels = getSet(customSetName()).levels;
    auto it = std::find_if(levels.begin(), levels.end(),
                           [&](const LevelEntry& e) { return e.name == level && e.kind == kind; });
    if (it != levels.end())
        levels.erase(it);
}

void LevelCollection::printSet(FixedSymbol set) const
{
    const LevelSet* found = findSet(set);
    if (!found) {
        KRN_LOG("LevelCollection::printSet: Set %s not found!", set.c_str());
        return;
    }
    KRN_LOG("Level set %s:", set.c_str());
    for (const LevelEntry& entry : found->levels)
        KRN_LOG("%s", entry.name.c_str());
}

void LevelCollection::printEnvironment(FixedSymbol group) const
{
    auto it = m_environmentGroups.find(group);
    if (it == m_environmentGroups.end()) {
        KRN_LOG("LevelCollection::printEnvironment: Environment %s not found!", group.c_str());
        return;
    }
    KRN_LOG("Environment %s:", group.c_str());
    for (FixedSymbol environment : it->second)
        KRN_LOG("\"%s\"", environment.c_str());
}

const std::vector<LevelCollection::LevelEntry>& LevelCollection::levels() const
{
    // Lets a const method return a reference when "default" does not exist yet, without creating
    // the set.
    static const std::vector<LevelEntry> none;
    const LevelSet* set = findSet(defaultSetName());
    return set ? set->levels : none;
}

FixedSymbol LevelCollection::getKindDisplayName(FixedSymbol kind) const { return lookup(m_kindDisplayNames, kind); }
FixedSymbol LevelCollection::getKindDescription(FixedSymbol kind) const { return lookup(m_kindDescriptions, kind); }
FixedSymbol LevelCollection::getKindAltDescription(FixedSymbol kind) const
{
    return lookup(m_kindAltDescriptions, kind);
}

FixedSymbol LevelCollection::getRandomHint(FixedSymbol kind) const
{
    std::vector<FixedSymbol> hints;
    for (auto [it, end] = m_hints.equal_range(kind); it != end; ++it)
        hints.push_back(it->second);
    if (hints.empty())
        return FixedSymbol();
    // Shuffles the list and takes its front. With three hints, the third reaches the front when
    // the last draw, modulo 3, is 0, about one time in three. One hint draws no random number; n
    // hints draw n - 1, advancing the shared rand() sequence.
    for (size_t i = 1; i < hints.size(); ++i)
        std::swap(hints[i], hints[size_t(std::rand()) % (i + 1)]);
    return hints.front();
}

bool LevelCollection::copyLevel(const char* srcFolder, const char* srcLevel, const char* dstFolder,
                                const char* dstLevel)
{
    // Both names are checked before the first copy, so a refusal leaves the target folder
    // unchanged. Only the source may carry the template prefix.
    if (!acceptedSourceLevel(srcLevel) || !PathUtils::isPlainName(dstLevel)) {
        KRN_LOG("Cannot copy level '%s' to '%s': a level is named by a plain file name", srcLevel ? srcLevel : "",
                dstLevel ? dstLevel : "");
        return false;
    }
    const std::string from = srcFolder ? srcFolder : "";
    const std::string to = dstFolder ? dstFolder : "";
    static const char* const levelFiles[] = {".config.xml", ".desc.xml", ".objects.xml", ".resources.xml",
                                             ".sync.xml"};
    for (const char* suffix : levelFiles) {
        // A template's prefix stays in the source path, so "templates/cave" is read from
        // "levels/templates/cave.config.xml" while the target lies directly in "levels/".
        // File::copy takes the target first.
        const std::string source = from + "levels/" + srcLevel + suffix;
        if (File::exists(source.c_str()))
            File::copy((to + "levels/" + dstLevel + suffix).c_str(), source.c_str());
    }
    const std::string grid = from + "forcegrids/" + srcLevel + ".bfg";
    if (File::exists(grid.c_str()))
        File::copy((to + "forcegrids/" + dstLevel + ".bfg").c_str(), grid.c_str());
    return true;
}

bool LevelCollection::createNewLevel(const char* templateLevel, const char* levelName)
{
    PackageManager* packages = the<PackageManager>();
    Package* package = packages->activePackage();
    if (!package || !PathUtils::isPlainName(templateLevel))
        return false;
    const std::string source = std::string("templates/") + templateLevel;
    const char* folder = package->dataFolder.c_str();
    // Source and target share the package's data folder. The level list grows only after copyLevel
    // accepted the names; template files that do not exist do not prevent that.
    if (!copyLevel(folder, source.c_str(), folder, levelName))
        return false;
    package->levels.push_back(FixedSymbolize(levelName));
    return true;
}

} // namespace KRN
