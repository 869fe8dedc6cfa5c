/*
 * Holds the state of a single-player run in static data and carries its progress to and from an
 * XML file. init() connects a listener to the save-game manager's save, load and erase signals,
 * and shutdown() disconnects it. Saving first copies the live player's values into progressData
 * and then writes that out; loading fills progressData and the manager's last level, but does not
 * touch the player's node. Playable characters are kept as pool handles and looked up again at
 * each use, so one that has been freed reads as null.
 */
#include "Tarnvale/SingleplayerSession.h"

#include "Tarnvale/bird/Grabber.h"
#include "Tarnvale/player/PlayableCharacter.h"
#include "base/Initializer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/PropertyTypes.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelState.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SaveFiles.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/Logger.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace KorrinGames {

using KRN::FixedSymbol;
using KRN::Node;
using KRN::V2f;

namespace {

// The session is static; the save-game manager's signals bind objects.
struct SessionProgressListener {
    // The flag is combined, not overwritten, so a failure reported by another listener survives.
    // The save stands left of the && so that it runs even when the flag is already false.
    void save(bool& written) { written = SingleplayerSession::onSaveProgress() && written; }
    void load() { SingleplayerSession::onLoadProgress(); }
    void erase() { SingleplayerSession::onEraseProgress(); }
};
// Its address identifies the connections in init() and shutdown(), so it has to outlive them;
// static storage sees to that.
SessionProgressListener sessionProgressListener;

// The lambda runs while statics are initialised, which queues init() and shutdown() without an
// explicit call; the bool only gives it something to initialise.
const bool sessionHookQueued = [] {
    KRN::Initializer::AddStartupHook(&SingleplayerSession::init, &SingleplayerSession::shutdown);
    return true;
}();

// Indexed by characterID. Channels are written as bytes over 255, so 186 becomes about 0.73.
const KRN::Color4f sessionDefaultColors[SingleplayerSession::NumCharacters] = {
    {255.0f / 255.0f, 186.0f / 255.0f, 0.0f / 255.0f, 1.0f},
    {0.0f / 255.0f, 190.0f / 255.0f, 63.0f / 255.0f, 1.0f},
    {15.0f / 255.0f, 145.0f / 255.0f, 255.0f / 255.0f, 1.0f},
    {203.0f / 255.0f, 0.0f / 255.0f, 48.0f / 255.0f, 1.0f},
    {194.0f / 255.0f, 244.0f / 255.0f, 252.0f / 255.0f, 1.0f},
};

const char* sessionNodeName(const Node* node) { return node ? node->fullName().c_str() : "(no node)"; }

// A live value of the first component of the class on the node (with that
// component name when given); false when the class is not registered, the
// node has no such component or the property is not of type `typeId`.
bool sessionReadProperty(const Node* node, const char* className, const char* componentName, const char* property,
                         int32_t typeId, void* out)
{
    const FixedSymbol cls = KRN::FindFixedSymbol(className);
    if (cls.empty())
        return false;
    // The type is compared before the read because out is an untyped pointer: a property of
    // another type could write a different size into the caller's variable.
    const KRN::PropertyBase* p = KRN::ComponentManager::getComponentProperty(cls, property);
    if (!p || p->typeId() != typeId)
        return false;
    return node->getPropertyValue(className, componentName, property, out);
}

// ---- Reading the file: each field on its own; a refused one keeps its value.

bool sessionParseFloat(const char* text, float& out, const char** end)
{
    errno = 0;
    char* stop = nullptr;
    // strtof skips leading blanks, which lets the caller read two numbers in a row: from "12.5 -3"
    // the first call leaves " -3" and the second reads it. It also accepts "inf" and "nan" and
    // overflows to infinity, so callers test with isfinite.
    const float value = std::strtof(text, &stop);
    if (stop == text)
        return false;
    out = value;
    *end = stop;
    return true;
}

bool sessionAllBlank(const char* text)
{
    // Empty text counts as blank, so a number that ends the attribute passes.
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

void sessionRefuse(const char* path, const char* attribute, const char* text)
{
    KRN_LOG("Progress file '%s': the value '%s' of \"%s\" is refused; the earlier value is kept", path, text,
            attribute);
}

void sessionReadPosition(const TiXmlElement* root, const char* path, V2f& position)
{
    const char* text = root->Attribute("playerPosition");
    if (!text)
        return;
    // Both coordinates go into a local first, so that "10 abc" cannot replace x and leave the old
    // y.
    V2f value;
    const char* rest = text;
    if (!sessionParseFloat(rest, value.x, &rest) || !sessionParseFloat(rest, value.y, &rest) ||
        !sessionAllBlank(rest) || !std::isfinite(value.x) || !std::isfinite(value.y)) {
        sessionRefuse(path, "playerPosition", text);
        return;
    }
    position = value;
}

void sessionReadHealth(const TiXmlElement* root, const char* path, float& health)
{
    const char* text = root->Attribute("health");
    if (!text)
        return;
    float value = 0.0f;
    const char* rest = text;
    if (!sessionParseFloat(rest, value, &rest) || !sessionAllBlank(rest) || !std::isfinite(value)) {
        sessionRefuse(path, "health", text);
        return;
    }
    health = value;
}

// A whole number in [low, high]; false for anything else.
bool sessionParseInteger(const char* text, long long low, long long high, long long& out)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* stop = nullptr;
    const long long value = std::strtoll(text, &stop, 10);
    // Trailing blanks are allowed, other trailing text is not: "12 " is 12, while "3.5" stops at
    // the point and is refused.
    if (stop == text || errno == ERANGE || !sessionAllBlank(stop) || value < low || value > high)
        return false;
    out = value;
    return true;
}

void sessionReadLives(const TiXmlElement* root, const char* path, int32_t& lives)
{
    const char* text = root->Attribute("lives");
    if (!text)
        return;
    long long value = 0;
    if (!sessionParseInteger(text, INT32_MIN, INT32_MAX, value)) {
        sessionRefuse(path, "lives", text);
        return;
    }
    lives = int32_t(value);
}

// A missing or empty value is 0 coins.
void sessionReadCoins(const TiXmlElement* root, const char* path, uint32_t& coins)
{
    const char* text = root->Attribute("coins");
    if (!text || sessionAllBlank(text)) {
        coins = 0;
        return;
    }
    // The range is that of the 32-bit counter, so "-1" and "4294967296" are both refused and the
    // earlier count stays.
    long long value = 0;
    if (!sessionParseInteger(text, 0, UINT32_MAX, value)) {
        sessionRefuse(path, "coins", text);
        return;
    }
    coins = uint32_t(value);
}

bool sessionReadFlag(const TiXmlElement* root, const char* attribute)
{
    // Only the exact text "true" sets a flag. A missing attribute means false, which is why
    // onSaveProgress writes flags only when they are set.
    const char* text = root->Attribute(attribute);
    return text && std::string(text) == "true";
}

bool sessionIsRegisteredLevel(FixedSymbol name)
{
    if (name.empty() || !Singleton<KRN::GameStateManager>::exists())
        return false;
    // The names are grouped by kind, so each group is searched until one contains the level.
    for (const auto& [kind, names] : Singleton<KRN::GameStateManager>::instance()->levelsByKind())
        if (std::find(names.begin(), names.end(), name) != names.end())
            return true;
    return false;
}

bool sessionIsRegisteredKind(FixedSymbol kind)
{
    if (kind.empty() || !Singleton<KRN::GameStateManager>::exists())
        return false;
    return Singleton<KRN::GameStateManager>::instance()->levelsByKind().count(kind) != 0;
}

// The reached levels: registered names only, each once, in the file's order.
void sessionReadReachedLevels(const TiXmlElement* root, std::vector<FixedSymbol>& levels)
{
    levels.clear();
    const char* text = root->Attribute("reachedLevels");
    if (!text)
        return;
    const std::string all(text);
    // Splits at commas; the <= lets the piece after the last comma through. For "a,b" the start
    // goes 0, 2, 4, and 4 is past the size 3, which ends the loop.
    for (std::size_t from = 0; from <= all.size();) {
        std::size_t to = all.find(',', from);
        if (to == std::string::npos)
            to = all.size();
        // Renaming comes before the duplicate check, so "demo,meadow" yields a single "meadow".
        const std::string name = SingleplayerSession::renamedLevel(all.substr(from, to - from));
        const FixedSymbol level = KRN::FindFixedSymbol(name.c_str());
        if (sessionIsRegisteredLevel(level) && std::find(levels.begin(), levels.end(), level) == levels.end())
            levels.push_back(level);
        from = to + 1;
    }
}

// ---- Writing the file

void sessionSetFormatted(TiXmlElement* root, const char* attribute, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void sessionSetFormatted(TiXmlElement* root, const char* attribute, const char* format, ...)
{
    // Longer text would be cut at 127 characters. The longest use, two floats as "%f %f", needs at
    // most 47 + 1 + 47 = 95.
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    root->SetAttribute(attribute, text);
}

// The live player's values into the progress data: the position always, the
// health and the force-field flag when the node carries their components.
void sessionTakePlayerValues(Node* player)
{
    SingleplayerSession::ProgressData& progress = SingleplayerSession::progressData;
    progress.playerPosition = player->position();
    // Values are read into locals, so a player without the component leaves the stored progress as
    // it was.
    float health = 0.0f;
    if (sessionReadProperty(player, "Health", nullptr, "health", KRN::PropertyType::F32, &health))
        progress.health = health;
    bool forceField = false;
    if (sessionReadProperty(player, "StoreBool", "hasForceField", "value", KRN::PropertyType::Bool, &forceField))
        progress.hasForceField = forceField;
}

} // namespace

// ---- Start-up and the character table

void SingleplayerSession::init()
{
    clearGame();
    progressData = ProgressData();
    s_progressLoaded = false;
    // The manager keeps its own copy of the last level, so it is cleared together with
    // progressData here and in onEraseProgress().
    Singleton<KRN::SavegameManager>::instance()->setLastLevel(FixedSymbol(), FixedSymbol());
    sessionData.numPlayers = 0;
    for (unsigned i = 0; i < NumCharacters; ++i)
        characterStats[i].color = sessionDefaultColors[i];
    KRN::SavegameManager::saveProgressEvent
        .connectMethod<SessionProgressListener, &SessionProgressListener::save>(&sessionProgressListener);
    KRN::SavegameManager::loadProgressEvent
        .connectMethod<SessionProgressListener, &SessionProgressListener::load>(&sessionProgressListener);
    KRN::SavegameManager::eraseProgressEvent
        .connectMethod<SessionProgressListener, &SessionProgressListener::erase>(&sessionProgressListener);
}

void SingleplayerSession::shutdown()
{
    KRN::SavegameManager::saveProgressEvent.disconnect(&sessionProgressListener);
    KRN::SavegameManager::loadProgressEvent.disconnect(&sessionProgressListener);
    KRN::SavegameManager::eraseProgressEvent.disconnect(&sessionProgressListener);
}

// Resets the characters and the level transition but leaves progressData alone; init() and
// onEraseProgress() reset that themselves.
void SingleplayerSession::clearGame()
{
    clearSession();
    resetLevelTransitionInfo();
}

// The number of players, the character colours and playerStats keep their values.
void SingleplayerSession::clearSession()
{
    for (unsigned i = 0; i < NumCharacters; ++i) {
        s_playableCharacters[i] = KRN::PoolHandle();
        characterStats[i].playerID = -1;
    }
    sessionData.characterChoice = 0;
}

void SingleplayerSession::resetLevelTransitionInfo() { s_levelTransitionInfo = LevelTransitionInfo(); }

// Stores the handle and not the pointer, so the session does not own the character. A later
// character with the same characterID takes over the slot.
bool SingleplayerSession::registerPlayableCharacter(PlayableCharacter* character)
{
    if (!character)
        return false;
    const uint32_t slot = character->characterID();
    if (slot >= NumCharacters) {
        KRN_LOG("The playable character of node '%s' has the characterID %u, outside 0 to %u; it is not registered",
                sessionNodeName(character->owner()), slot, NumCharacters - 1);
        return false;
    }
    s_playableCharacters[slot] = character->handle;
    return true;
}

bool SingleplayerSession::setCharacterColor(uint32_t character, KRN::Color4f color, const Node* node)
{
    if (character >= NumCharacters) {
        KRN_LOG("The playable character of node '%s' has the characterID %u, outside 0 to %u; its colour is not kept",
                sessionNodeName(node), character, NumCharacters - 1);
        return false;
    }
    // The colour belongs to the slot, so it can be set before a character registers there and
    // outlasts clearSession().
    characterStats[character].color = color;
    return true;
}

void SingleplayerSession::setPlayerCharacter(unsigned player, unsigned character)
{
    // The choice is stored even when it is out of range; getPlayableCharacter() checks the range
    // again, so getPlayerNode() then returns null.
    playerStats.characterID = character;
    if (character < NumCharacters)
        characterStats[character].playerID = int32_t(player);
}

// There is one set of player values, so the player number is ignored here, while the getters below
// answer -1 for any player but 0.
void SingleplayerSession::setInputID(unsigned, unsigned id) { playerStats.inputID = id; }

int SingleplayerSession::playerID(unsigned character)
{
    return character < NumCharacters ? characterStats[character].playerID : -1;
}

int SingleplayerSession::characterID(unsigned player) { return player == 0 ? int(playerStats.characterID) : -1; }

int SingleplayerSession::inputID(unsigned player) { return player == 0 ? int(playerStats.inputID) : -1; }

PlayableCharacter* SingleplayerSession::getPlayableCharacter(unsigned character)
{
    // An empty slot holds a default handle, which tests false.
    if (character >= NumCharacters || !s_playableCharacters[character])
        return nullptr;
    PlayableCharacter* component = PlayableCharacter::getComponent(s_playableCharacters[character]);
    // A freed component keeps its handle until its slot is reused.
    return component && component->state() != KRN::Component::Free ? component : nullptr;
}

Node* SingleplayerSession::getPlayerNode()
{
    // Null until the chosen character has registered, and again once it is freed, so callers must
    // check each time and not keep the pointer.
    const PlayableCharacter* character = getPlayableCharacter(playerStats.characterID);
    return character ? character->owner() : nullptr;
}

void SingleplayerSession::getPlayableCharacters(std::vector<PlayableCharacter*>* out)
{
    if (!out)
        return;
    out->clear();
    // The list has numPlayers entries even when the chosen character is not registered; they are
    // null then, so callers must test them.
    for (uint32_t i = 0; i < sessionData.numPlayers; ++i)
        out->push_back(getPlayableCharacter(sessionData.characterChoice));
}

bool SingleplayerSession::isPlayerCarryingShard()
{
    const Node* player = getPlayerNode();
    const Grabber* grabber = player ? player->getComponent<Grabber>() : nullptr;
    return grabber && grabber->hasShard();
}

// ---- The progress file

std::string SingleplayerSession::progressFilePath()
{
    // An empty path is the sign that there is no save folder; saving then reports failure and
    // loading does nothing.
    if (Singleton<KRN::PackageManager>::instance()->currentSyncFolder().empty())
        return {};
    return KRN::SavegameManager::userDataPathPrefix() + "progress.xml";
}

bool SingleplayerSession::onSaveProgress()
{
    const std::string path = progressFilePath();
    if (path.empty()) {
        KRN_LOG("There is no save folder for the active package; the progress file is not written");
        return false;
    }
    // This has to come before the document is filled. Without a live player the values from the
    // last save or load are written again.
    if (Node* player = getPlayerNode())
        sessionTakePlayerValues(player);

    TiXmlDocument document(path.c_str());
    // The document takes ownership of the linked element and deletes it, so it must not be deleted
    // here.
    TiXmlElement* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    const ProgressData& progress = progressData;
    sessionSetFormatted(root, "playerPosition", "%f %f", progress.playerPosition.x, progress.playerPosition.y);
    sessionSetFormatted(root, "health", "%f", progress.health);
    sessionSetFormatted(root, "lives", "%i", progress.lives);
    // Unsigned, so that every count reads back.
    sessionSetFormatted(root, "coins", "%u", progress.coins);
    // The force-field flag is stored under "incals", and onLoadProgress reads that same name;
    // changing it on one side would lose the flag of existing files.
    if (progress.hasForceField)
        root->SetAttribute("incals", "true");
    // Both stay empty without a GameStateManager, and the name also when the current state is not
    // a LevelState. These values replace the last level in progressData too, so memory and file
    // agree.
    FixedSymbol levelName, levelKind;
    if (Singleton<KRN::GameStateManager>::exists()) {
        KRN::GameStateManager* states = Singleton<KRN::GameStateManager>::instance();
        if (const auto* level = dynamic_cast<const KRN::LevelState*>(states->currentState()))
            levelName = level->levelName();
        levelKind = states->currentLevelKind();
    }
    root->SetAttribute("lastLevelName", levelName.c_str());
    root->SetAttribute("lastLevelKind", levelKind.c_str());
    progressData.lastLevelName = levelName;
    progressData.lastLevelKind = levelKind;
    if (progress.hasFinishedGame)
        root->SetAttribute("hasFinishedGame", "true");
    // Joined with commas and no spaces, as sessionReadReachedLevels splits them; a level name must
    // therefore contain no comma.
    std::string reached;
    for (FixedSymbol level : progress.reachedLevels)
        reached += (reached.empty() ? "" : ",") + std::string(level.c_str());
    root->SetAttribute("reachedLevels", reached.c_str());
    // The result travels through the listener into the signal's written flag.
    return KRN::SaveFiles::save(document);
}

void SingleplayerSession::onLoadProgress()
{
    const std::string path = progressFilePath();
    if (path.empty())
        return;
    TiXmlDocument document;
    const KRN::SaveFiles::Read read = KRN::SaveFiles::load(document, path.c_str());
    // A missing file is no error: progressData and s_progressLoaded stay as they are.
    if (read == KRN::SaveFiles::Read::Missing) {
        KRN_LOG("skipping missing file '%s'", path.c_str());
        return;
    }
    // A damaged file without a usable backup was set aside and reported.
    const TiXmlElement* root = KRN::SaveFiles::loaded(read) ? document.FirstChildElement() : nullptr;
    if (!root)
        return;

    // Nothing is reset beforehand, so position, health and lives keep their current values when
    // absent or refused, whereas absent coins become 0 and absent flags false.
    ProgressData& progress = progressData;
    sessionReadPosition(root, path.c_str(), progress.playerPosition);
    sessionReadHealth(root, path.c_str(), progress.health);
    sessionReadCoins(root, path.c_str(), progress.coins);
    sessionReadLives(root, path.c_str(), progress.lives);
    progress.hasForceField = sessionReadFlag(root, "incals");
    progress.hasFinishedGame = sessionReadFlag(root, "hasFinishedGame");
    // Only levels and kinds that still exist; otherwise a restart takes the
    // package's start level.
    const char* lastName = root->Attribute("lastLevelName");
    // The temporary string from renamedLevel() lives until the end of the full expression, so its
    // c_str() is valid during the lookup.
    const FixedSymbol name = KRN::FindFixedSymbol(lastName ? renamedLevel(lastName).c_str() : nullptr);
    const FixedSymbol kind = KRN::FindFixedSymbol(root->Attribute("lastLevelKind"));
    progress.lastLevelName = sessionIsRegisteredLevel(name) ? name : FixedSymbol();
    progress.lastLevelKind = sessionIsRegisteredKind(kind) ? kind : FixedSymbol();
    // Passes on the checked names and not the raw attributes, so the manager gets no level that is
    // not registered.
    Singleton<KRN::SavegameManager>::instance()->setLastLevel(progress.lastLevelName, progress.lastLevelKind);
    // This clears the list before filling it, so it must run before reachLevel() below, whose
    // added level would otherwise be lost.
    sessionReadReachedLevels(root, progress.reachedLevels);
    // A progress that names the demo goes on in the meadow, which it reached.
    if (lastName && renamedLevel(lastName) != lastName)
        reachLevel(progress.lastLevelName);
    // Set only at the end, so each early return above leaves the flag unchanged.
    s_progressLoaded = true;
}

// Each level is added once, at the end, so the list runs in the order of reaching and its last
// entry is the newest; continueLevel() relies on that.
void SingleplayerSession::reachLevel(FixedSymbol level)
{
    if (!level.empty() && !hasReached(level))
        progressData.reachedLevels.push_back(level);
}

bool SingleplayerSession::hasReached(FixedSymbol level)
{
    const std::vector<FixedSymbol>& reached = progressData.reachedLevels;
    return std::find(reached.begin(), reached.end(), level) != reached.end();
}

FixedSymbol SingleplayerSession::continueLevel(FixedSymbol first)
{
    // The last level counts only if its kind is one of these two and it was reached. With "a" and
    // "b" reached and a last level of kind "Challenge", the answer is "b"; with nothing reached it
    // is first.
    if ((progressData.lastLevelKind == KRN::FixedSymbolize("Singleplayer") ||
         progressData.lastLevelKind == KRN::FixedSymbolize("Chase")) &&
        hasReached(progressData.lastLevelName))
        return progressData.lastLevelName;
    return progressData.reachedLevels.empty() ? first : progressData.reachedLevels.back();
}

// Applied to the names read from the file, both the last level and the reached ones; every name
// but "demo" passes unchanged.
std::string SingleplayerSession::renamedLevel(const std::string& name) { return name == "demo" ? "meadow" : name; }

// Returns the values in memory to their defaults; the progress file itself is not touched here.
void SingleplayerSession::onEraseProgress()
{
    progressData = ProgressData();
    s_progressLoaded = false;
    Singleton<KRN::SavegameManager>::instance()->setLastLevel(FixedSymbol(), FixedSymbol());
}

} // namespace KorrinGames
