/*
 * Keeps achievement counters and scoreboards: init declares them from the configuration, load
 * merges saved values into them, and save writes them out. init has to run before load, because
 * saved achievement values reach only registered names. The map holds the achievement data and a
 * separate list holds the names in order of declaration; both must change together, since saving
 * and the text listing look up every listed name. Scoreboards are sorted again before they are
 * read, cut or saved. Counters of scope 0 last for a session and those of scope 1 for a game.
 */
#include "stats/StatisticsManager.h"

#include "core/EventManager.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SaveFiles.h"
#include "gameflow/SavegameManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

namespace KRN {

namespace {

int intAttribute(const TiXmlElement* element, const char* name, int fallback)
{
    // A missing attribute and one that is not an integer both give the fallback.
    int value = fallback;
    return element->QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : fallback;
}

FixedSymbol nameAttribute(const TiXmlElement* element, const char* name)
{
    return FixedSymbolize(element->Attribute(name));
}

bool sameEntry(const Scores::UserScore& a, const Scores::UserScore& b)
{
    return a.player == b.player && a.score == b.score;
}

} // namespace

AchievementData* StatisticsManager::find(FixedSymbol name)
{
    auto it = m_achievements.find(name);
    return it == m_achievements.end() ? nullptr : &it->second;
}

const AchievementData* StatisticsManager::find(FixedSymbol name) const
{
    auto it = m_achievements.find(name);
    return it == m_achievements.end() ? nullptr : &it->second;
}

void StatisticsManager::changed(FixedSymbol name)
{
    EventManager* events = the<EventManager>();
    // Receivers get the address of a local parameter, so they must copy the symbol to keep it. The
    // setters that call this do so even for an unregistered name or an unchanged value.
    if (Event* event = events->getEvent(events->createEventName(nullptr, ".achievementChanged")))
        event->emit(&name);
}

void StatisticsManager::registerAchievement(FixedSymbol name, FixedSymbol description, int maxValue, int scope)
{
    // Registering a name again keeps its place in the order and adds no second entry, but
    // overwrites its data and sets the counter back to 0.
    const auto [it, declared] = m_achievements.try_emplace(name);
    if (declared)
        m_achievementOrder.push_back(name);
    AchievementData& data = it->second;
    data.name = name;
    data.description = description;
    data.maxValue = maxValue;
    data.scope = scope;
    data.currentValue = 0;
}

void StatisticsManager::setAchievementValue(FixedSymbol name, int value)
{
    if (AchievementData* data = find(name))
        data->currentValue = std::max(data->currentValue, value);
    changed(name);
}

void StatisticsManager::addAchievementValue(FixedSymbol name, int delta)
{
    if (AchievementData* data = find(name))
        data->currentValue += delta;
    changed(name);
}

void StatisticsManager::clearAchievementValue(FixedSymbol name)
{
    if (AchievementData* data = find(name))
        data->currentValue = 0;
    changed(name);
}

void StatisticsManager::setAchievementBit(FixedSymbol name, unsigned bit)
{
    AchievementData* data = find(name);
    // Shifting by 32 or more is undefined, so such bits are ignored. The work is done unsigned
    // because bit 31 is the sign bit of the stored value. Setting bit 1 of 5 gives 7. No change
    // event is sent from here.
    if (data && bit < 32)
        data->currentValue = int32_t(uint32_t(data->currentValue) | (1u << bit));
}

bool StatisticsManager::achievementBitSet(FixedSymbol name, unsigned bit) const
{
    const AchievementData* data = find(name);
    return data && bit < 32 && (uint32_t(data->currentValue) & (1u << bit)) != 0;
}

bool StatisticsManager::achievementReached(FixedSymbol name) const
{
    const AchievementData* data = find(name);
    // A maximum of 0 means there is no goal; without that test, an untouched counter would count
    // as reached, since 0 >= 0.
    return data && data->maxValue > 0 && data->currentValue >= data->maxValue;
}

int StatisticsManager::achievementValue(FixedSymbol name) const
{
    const AchievementData* data = find(name);
    // -1 reports an unregistered name, as a registered counter starts at 0.
    return data ? data->currentValue : -1;
}

int StatisticsManager::achievementMax(FixedSymbol name) const
{
    const AchievementData* data = find(name);
    return data ? data->maxValue : -1;
}

std::string StatisticsManager::achievementText() const
{
    std::string text;
    char line[1100];
    for (FixedSymbol name : m_achievementOrder) {
        const AchievementData& data = m_achievements.at(name);
        // Counters that are reset with the session or the game are left out of the text.
        if (data.scope < 2)
            continue;
        // Without a maximum there is no goal to show, so only the value is printed. snprintf
        // limits the description and numbers to the size of the line buffer.
        if (data.maxValue > 0)
            std::snprintf(line, sizeof line, "%s %d/%d\n", data.description.c_str(), int(data.currentValue),
                          int(data.maxValue));
        else
            std::snprintf(line, sizeof line, "%s %d\n", data.description.c_str(), int(data.currentValue));
        text += line;
    }
    return text;
}

void StatisticsManager::stopSession()
{
    for (auto& [name, data] : m_achievements)
        if (data.scope == 0)
            data.currentValue = 0;
}

void StatisticsManager::stopGame()
{
    for (auto& [name, data] : m_achievements)
        if (data.scope == 1)
            data.currentValue = 0;
}

Scores::sScoreboard* StatisticsManager::board(FixedSymbol name)
{
    auto it = m_scoreboards.find(name);
    return it == m_scoreboards.end() ? nullptr : &it->second;
}

void StatisticsManager::sort(Scores::sScoreboard& board)
{
    const bool bigger = board.order == Scores::BiggerIsBetter;
    std::sort(board.scores.begin(), board.scores.end(), [bigger](const Scores::UserScore& a, const Scores::UserScore& b) {
        // Equal scores are ordered by the bytes of the player's name. std::sort is not stable, so
        // without this the order of ties could change between calls. With bigger scores better, Bo
        // 50, Al 50, Cy 70 becomes Cy, Al, Bo.
        if (a.score != b.score)
            return bigger ? a.score > b.score : a.score < b.score;
        return std::strcmp(a.player.c_str(), b.player.c_str()) < 0;
    });
}

void StatisticsManager::registerScoreboard(FixedSymbol name, unsigned limit, Scores::ScoreboardOrder order)
{
    // Registering an existing board empties it. The limit is only stored here; cutting is done by
    // limitScoreboard with the count it is given.
    Scores::sScoreboard& b = m_scoreboards[name];
    b.name = name;
    b.order = order;
    b.limit = limit;
    b.scores.clear();
}

int StatisticsManager::addScore(FixedSymbol player, int score, FixedSymbol boardName)
{
    Scores::sScoreboard* b = board(boardName);
    if (!b) {
        // An unknown board is created on first use. It is looked up again because
        // registerScoreboard returns nothing.
        registerScoreboard(boardName, 10, Scores::BiggerIsBetter);
        b = board(boardName);
    }
    const Scores::UserScore entry{player, score};
    b->scores.push_back(entry);
    sort(*b);
    // The result is an index from 0, while getRank counts from 1. Of several equal entries the
    // first is reported. The board is not cut here, so the index can be beyond its limit.
    for (size_t i = 0; i < b->scores.size(); ++i)
        if (sameEntry(b->scores[i], entry))
            return int(i);
    return -1;
}

void StatisticsManager::sortScoreboard(FixedSymbol boardName)
{
    if (Scores::sScoreboard* b = board(boardName))
        sort(*b);
}

void StatisticsManager::limitScoreboard(FixedSymbol boardName, unsigned long count)
{
    Scores::sScoreboard* b = board(boardName);
    if (!b)
        return;
    // Sorted first so that the cut removes the worst scores: 30, 70, 50 with a count of 2 keeps 70
    // and 50.
    sort(*b);
    // The test matters because resize would otherwise pad a short board with blank entries.
    if (b->scores.size() > count)
        b->scores.resize(count);
}

std::vector<Scores::UserScore> StatisticsManager::getScores(FixedSymbol boardName)
{
    Scores::sScoreboard* b = board(boardName);
    if (!b)
        return {};
    sort(*b);
    return b->scores;
}

void StatisticsManager::getScores(std::vector<Scores::UserScore>* out, unsigned long count, FixedSymbol boardName)
{
    Scores::sScoreboard* b = board(boardName);
    if (!b || !out)
        return;
    sort(*b);
    // Limits the count to what the board holds. The scores are appended, so anything already in
    // out stays in front.
    const size_t n = std::min<size_t>(count, b->scores.size());
    out->insert(out->end(), b->scores.begin(), b->scores.begin() + long(n));
}

int StatisticsManager::getBestLocalScore(FixedSymbol boardName, Scores::UserScore* best)
{
    Scores::sScoreboard* b = board(boardName);
    if (!b) {
        registerScoreboard(boardName, 10, Scores::BiggerIsBetter);
        b = board(boardName);
    }
    sort(*b);
    // An empty board, including one just created above, gives -1 and leaves best untouched.
    if (b->scores.empty())
        return -1;
    if (best)
        *best = b->scores.front();
    return b->scores.front().score;
}

int StatisticsManager::getRank(FixedSymbol player, FixedSymbol boardName)
{
    Scores::sScoreboard* b = board(boardName);
    if (!b)
        return -1;
    sort(*b);
    // The first match is the player's best entry. With Al 70, Bo 50, Al 40, Al has rank 1 and Bo
    // rank 2. Players with equal scores get successive ranks, not a shared one.
    for (size_t i = 0; i < b->scores.size(); ++i)
        if (b->scores[i].player == player)
            return int(i) + 1;
    return -1;
}

void StatisticsManager::init()
{
    // Cleared before the file is read, so a missing configuration leaves no entries from an
    // earlier call.
    m_achievements.clear();
    m_achievementOrder.clear();
    m_scoreboards.clear();
    const std::string path = std::string(System::projectResourcePath().c_str()) + "configuration/achievements.xml";
    TiXmlDocument document;
    // A document without a root element is treated like a missing one, which also ensures that
    // first is not null below.
    if (!XmlUtils::loadDocument(document, path.c_str(), true) || !document.FirstChildElement()) {
        KRN_LOG("Didn't find '%s'. Skipping", path.c_str());
        return;
    }
    const TiXmlElement* first = document.FirstChildElement();
    for (const TiXmlElement* e = first->FirstChildElement("achievement"); e; e = e->NextSiblingElement("achievement"))
        registerAchievement(nameAttribute(e, "name"), nameAttribute(e, "description"), intAttribute(e, "maxValue", 0),
                            intAttribute(e, "scope", 0));
    for (const TiXmlElement* e = first->FirstChildElement("scoreboard"); e; e = e->NextSiblingElement("scoreboard"))
        registerScoreboard(nameAttribute(e, "name"), unsigned(intAttribute(e, "limit", 10)), Scores::BiggerIsBetter);
}

std::string StatisticsManager::scoresPath()
{
    // An empty path means there is nowhere to keep scores; each caller has to test for it.
    if (the<PackageManager>()->currentSyncFolder().empty())
        return {};
    return SavegameManager::userDataPathPrefix() + "scores.xml";
}

void StatisticsManager::load()
{
    const std::string path = scoresPath();
    if (path.empty())
        return;
    // A missing file is no error; a damaged one the reader has kept aside
    // (and read its backup when there is one). Either way the next save
    // writes the file anew: nothing is written here.
    TiXmlDocument document;
    const bool read = SaveFiles::loaded(SaveFiles::load(document, path.c_str()));
    if (const TiXmlElement* first = read ? document.FirstChildElement() : nullptr) {
        for (const TiXmlElement* e = first->FirstChildElement("achievement"); e;
             e = e->NextSiblingElement("achievement"))
            setAchievementValue(nameAttribute(e, "name"), intAttribute(e, "currentValue", 0));
        for (const TiXmlElement* e = first->FirstChildElement("scoreboard"); e;
             e = e->NextSiblingElement("scoreboard")) {
            const FixedSymbol name = nameAttribute(e, "name");
            const int limit = intAttribute(e, "limit", 10);
            Scores::sScoreboard* b = board(name);
            // A board that already exists keeps its order and its scores, and the scores from the
            // file are added to them.
            if (!b) {
                registerScoreboard(name, unsigned(limit), Scores::BiggerIsBetter);
                b = board(name);
            }
            // Collected, then sorted once and cut: adding them one by one
            // sorted the board per score, quadratic in its length. Entries
            // equal in player and score are interchangeable, so the board
            // comes out as one by one.
            for (const TiXmlElement* s = e->FirstChildElement("score"); s; s = s->NextSiblingElement("score"))
                b->scores.push_back({nameAttribute(s, "player"), intAttribute(s, "score", 0)});
            // A negative limit empties the board; converted directly to unsigned, -1 would become
            // a huge count and cut nothing.
            limitScoreboard(name, limit < 0 ? 0ul : static_cast<unsigned long>(limit));
        }
    }
    // save writes counters of every scope, so those that last only for a session are reset after
    // reading.
    stopSession();
}

bool StatisticsManager::save()
{
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("root");
    // LinkEndChild passes ownership to the parent, so the nodes made with new here are freed with
    // the document.
    document.LinkEndChild(root);
    for (FixedSymbol name : m_achievementOrder) {
        const AchievementData& data = m_achievements.at(name);
        TiXmlElement* e = new TiXmlElement("achievement");
        e->SetAttribute("name", data.name.c_str());
        // Only the name and value are saved; description, maximum and scope come from the
        // configuration when init runs.
        e->SetAttribute("currentValue", int(data.currentValue));
        root->LinkEndChild(e);
    }
    for (auto& [name, b] : m_scoreboards) {
        sort(b);
        TiXmlElement* e = new TiXmlElement("scoreboard");
        e->SetAttribute("name", b.name.c_str());
        for (const Scores::UserScore& s : b.scores) {
            TiXmlElement* score = new TiXmlElement("score");
            score->SetAttribute("player", s.player.c_str());
            score->SetAttribute("score", int(s.score));
            e->LinkEndChild(score);
        }
        root->LinkEndChild(e);
    }
    // With nothing registered there is nothing to lose, so this is a success and any earlier file
    // stays. Testing it before the path avoids reporting a failure when no folder is set.
    if (!root->FirstChild())
        return true;
    const std::string path = scoresPath();
    if (path.empty()) {
        KRN_LOG("There is no sync folder for the active package; the scores are not saved");
        return false;
    }
    return SaveFiles::save(document, path.c_str());
}

void StatisticsManager::removeUser()
{
    // Deletes only the file; the counters and boards in memory stay, and a later save writes them
    // again.
    const std::string path = scoresPath();
    if (!path.empty() && File::exists(path.c_str()))
        File::remove(path.c_str());
}

} // namespace KRN
