// Every sound name a level of the game's package plays is a sound the level
// loads: one its own files, its environments', the project's or the
// engine's declare, with its file in the data. None falls back to the
// stand-in "defaultSound". And the sounds of things in the world are placed
// where the things are.
#include "Tarnvale/levels/DuskraceLevel.h"
#include "games/Tarnvale/ShippedPackages.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace KRN::Test;

namespace {

std::string dataDir() { return sourceDir() + "/data"; }

// The root element of a scene file; null when there is no such file.
const TiXmlElement* readRoot(TiXmlDocument& document, const std::string& path)
{
    if (!std::filesystem::exists(path))
        return nullptr;
    EXPECT_TRUE(document.LoadFile(path.c_str())) << path;
    return document.RootElement();
}

// What one level loads and plays, gathered from its scene files.
struct LevelSounds {
    std::map<std::string, std::string> declared; // name: the file it names
    std::map<std::string, std::string> used;     // name: the file that plays it

    // Sound events of things in the world (any not started by the level's
    // start or its music's bars) that play unplaced: "file: node".
    std::vector<std::string> unplaced;
    // Fades of the group "master" up to a volume above 0.
    int masterFadeIns = 0;

    // The sound names of the sound and music components in an objects or
    // templates file, at any depth.
    void readUses(const TiXmlElement* element, const std::string& file)
    {
        for (; element; element = element->NextSiblingElement()) {
            const std::string kind = element->Value();
            if (kind.rfind("SoundEvent", 0) == 0 || kind.rfind("MusicChunk", 0) == 0)
                for (const char* attribute : {"sound", "soundPool", "loops", "inTransition", "outTransition"})
                    if (const char* names = element->Attribute(attribute))
                        for (const std::string& name : commaList(names))
                            used.emplace(name, file);
            const char* group = element->Attribute("group");
            const char* volume = element->Attribute("volume");
            if (kind == "FadeGroupVolume" && group && std::string(group) == "master" && volume && std::atof(volume) > 0.0)
                ++masterFadeIns;
            if (kind.rfind("SoundEvent", 0) == 0 && !placed(element)) {
                const TiXmlElement* node = element->Parent() ? element->Parent()->ToElement() : nullptr;
                const char* name = node ? node->Attribute("name") : nullptr;
                unplaced.push_back(file + ": " + (name ? name : "?"));
            }
            readUses(element->FirstChildElement(), file);
        }
    }

    // Positional, on a node that places it; or one of the level's own.
    static bool placed(const TiXmlElement* event)
    {
        const std::string play = event->Attribute("playEvent") ? event->Attribute("playEvent") : "";
        if (play == ".levelStarts" || play == ".onBar")
            return true;
        const char* type = event->Attribute("soundType");
        const TiXmlNode* node = event->Parent();
        return type && std::string(type) == "positional" && node && node->FirstChildElement("SoundPositioner");
    }

    // The files of one scope: the prefix followed by "resources.xml",
    // "objects.xml" and "templates.xml".
    void readScope(const std::string& prefix)
    {
        TiXmlDocument resources;
        if (const TiXmlElement* root = readRoot(resources, prefix + "resources.xml"))
            for (const TiXmlElement* e = root->FirstChildElement("sound"); e; e = e->NextSiblingElement("sound")) {
                const char* file = e->Attribute("filename");
                const char* name = e->Attribute("name");
                declared.emplace(name ? name : file ? file : "", file ? file : "");
            }
        for (const char* kind : {"objects.xml", "templates.xml"}) {
            TiXmlDocument document;
            if (const TiXmlElement* root = readRoot(document, prefix + kind))
                readUses(root->FirstChildElement(), prefix + kind);
        }
    }
};

// The kinds whose level state is a DuskraceLevel, which plays the wind loops,
// and those whose state adds the player's bird's environment.
const std::set<std::string> windKinds = {"Singleplayer", "Chase", "Credits"};
const std::set<std::string> birdKinds = {"Singleplayer", "Chase"};

LevelSounds soundsOf(const std::string& level, std::string* kind)
{
    const std::string project = dataDir() + "/Tarnvale/";
    TiXmlDocument desc;
    const TiXmlElement* root = readRoot(desc, project + "levels/" + level + ".desc.xml");
    EXPECT_NE(root, nullptr) << level;
    const TiXmlElement* kindElement = root ? root->FirstChildElement("kind") : nullptr;
    const TiXmlElement* envsElement = root ? root->FirstChildElement("envs") : nullptr;
    *kind = kindElement && kindElement->Attribute("value") ? kindElement->Attribute("value") : "";
    std::vector<std::string> environments =
        commaList(envsElement && envsElement->Attribute("value") ? envsElement->Attribute("value") : "");
    if (birdKinds.count(*kind))
        environments.push_back("player_hoopoe");

    LevelSounds sounds;
    sounds.readScope(dataDir() + "/global/levels/");
    sounds.readScope(project + "project.");
    for (const std::string& environment : environments)
        sounds.readScope(project + "environments/" + environment + ".");
    sounds.readScope(project + "levels/" + level + ".");
    if (windKinds.count(*kind))
        for (const char* name : {KorrinGames::DuskraceLevel::WindSound::AmbientSound,
                                 KorrinGames::DuskraceLevel::WindSound::FlightSound})
            sounds.used.emplace(name, "the level state's wind");
    return sounds;
}

// Each level of a shipped package, its kind and what it loads and plays;
// how many levels there were.
template <class Check>
int eachLevel(const std::string& package, Check&& check)
{
    const std::vector<std::string> levels = shippedPackageLevels(package);
    for (const std::string& level : levels) {
        std::string kind;
        const LevelSounds sounds = soundsOf(level, &kind);
        check(level, kind, sounds);
    }
    return int(levels.size());
}

} // namespace

TEST(LevelSounds, EverySoundALevelPlaysIsOneItLoadsAndThoseOfThingsArePlaced)
{
    int windLevels = 0;
    const int levels = eachLevel("master", [&](const std::string& level, const std::string& kind,
                                                const LevelSounds& sounds) {
        windLevels += windKinds.count(kind) > 0;
        for (const auto& [name, file] : sounds.used)
            EXPECT_TRUE(sounds.declared.count(name)) << level << ": '" << name << "' of " << file << " is not loaded";
        for (const std::string& event : sounds.unplaced)
            ADD_FAILURE() << level << ": a sound of a thing in the world plays unplaced, " << event;
        for (const auto& [name, file] : sounds.declared)
            EXPECT_TRUE(std::filesystem::exists(dataDir() + "/Tarnvale/sounds/" + file) ||
                        std::filesystem::exists(dataDir() + "/global/sounds/" + file))
                << level << ": the sound '" << name << "' names '" << file << "', which no sounds folder holds";
    });
    EXPECT_GE(levels, 12);
    EXPECT_GE(windLevels, 10) << "the gameplay levels and the credits play the wind";
}

// The level state of a gameplay level and of the credits starts the level
// silent; the level's data fades the master group in, once, in every such
// level of both shipped packages, the yards' test levels too.
TEST(LevelSounds, EveryLevelItsStateStartsSilentFadesTheMasterGroupInOnce)
{
    int silentAtStart = 0;
    const int levels = eachLevel("yards", [&](const std::string& level, const std::string& kind,
                                               const LevelSounds& sounds) {
        if (!windKinds.count(kind))
            return;
        ++silentAtStart;
        EXPECT_EQ(sounds.masterFadeIns, 1) << level;
    });
    EXPECT_GE(levels, 60);
    EXPECT_GE(silentAtStart, 70);
}
