/*
 * Connects the title's options with the levels they load. The three components steer the LoadLevel
 * on their own node by setting its "levelName" and "levelKind" properties. ContinueProgress does
 * so when the title starts and leaves the loading to others. ReachedLevels and LevelChoice wait
 * for their "loadLevel" callback, take the slider's value as an index into their level names, then
 * aim and load in one go.
 */
#include "Tarnvale/menu/TitleLevels.h"

#include "Tarnvale/SingleplayerSession.h"
#include "Tarnvale/environment/LoadLevel.h"
#include "components/flow/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/Node.h"
#include "core/PropertyTypes.h"
#include "gameflow/GameStateManager.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace KRN;

namespace KorrinGames {

KRN_REGISTER_COMPONENT(ContinueProgress)
KRN_REGISTER_COMPONENT(ReachedLevels)
KRN_REGISTER_COMPONENT(LevelChoice)

namespace {

// Null when the component has no node or the node has no LoadLevel; only the second case is
// logged. Callers must check the result.
LoadLevel* titleLoadLevel(const Component* component, const char* what)
{
    Node* node = component->owner();
    LoadLevel* load = node ? node->getComponent<LoadLevel>() : nullptr;
    if (!load && node)
        KRN_LOG("%s of '%s': the node has no LoadLevel; the option loads nothing", what, node->fullName().c_str());
    return load;
}

FixedSymbol titleLevelName(LoadLevel* load)
{
    FixedSymbol name;
    if (load)
        load->owner()->getPropertyValue("LoadLevel", "levelName", &name);
    return name;
}

// The level's name, and the kind it is registered under (a chase is not
// a single-player level).
void titleAim(LoadLevel* load, FixedSymbol level)
{
    if (!load)
        return;
    load->owner()->setPropertyValue("LoadLevel", "levelName", &level);
    // Without a game state manager only the name is set.
    if (!Singleton<GameStateManager>::exists())
        return;
    // The first kind that lists the level wins. When none does, "levelKind" keeps the value it
    // had.
    for (const auto& [kind, names] : Singleton<GameStateManager>::instance()->levelsByKind())
        if (std::find(names.begin(), names.end(), level) != names.end()) {
            FixedSymbol registered = kind;
            load->owner()->setPropertyValue("LoadLevel", "levelKind", &registered);
            return;
        }
}

// Loads the level the slider option on the component's node shows, one of
// `levels`; nothing when there is no such level.
void titleLoadChosen(const Component* component, const char* what, const std::vector<FixedSymbol>& levels)
{
    LoadLevel* load = titleLoadLevel(component, what);
    const ListOption* option = component->owner() ? component->owner()->getComponent<ListOption>() : nullptr;
    if (!load || !option || levels.empty())
        return;
    const int32_t chosen = option->sliderValue();
    // With three levels, value 2 loads the last one, while 3 or -1 loads nothing. The sign is
    // tested before the cast, which would turn -1 into a huge index.
    if (chosen < 0 || size_t(chosen) >= levels.size())
        return;
    titleAim(load, levels[size_t(chosen)]);
    load->loadLevel();
}

} // namespace

// ---- ContinueProgress

void ContinueProgress::declareProperties(ComponentProperties<ContinueProgress>&) {}

void ContinueProgress::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::LevelStarted)
        aim();
}

// titleAim overwrites "levelName", so the data's level is read before the first aim and kept. If
// the data names A and the progress gives B, the property reads B from then on, and reading it
// again would make B the fall-back.
void ContinueProgress::aim()
{
    LoadLevel* load = titleLoadLevel(this, "ContinueProgress");
    if (!load)
        return;
    // The data's level stays the fall-back however often the title starts.
    if (m_firstLevel.empty())
        m_firstLevel = titleLevelName(load);
    titleAim(load, SingleplayerSession::continueLevel(m_firstLevel));
}

// ---- ReachedLevels

void ReachedLevels::declareProperties(ComponentProperties<ReachedLevels>& p)
{
    p.field("firstLevel", &ReachedLevels::m_firstLevel, &Def::firstLevel);
    p.callback("loadLevel", &ReachedLevels::loadLevel).unsaved();
}

void ReachedLevels::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::LevelStarted)
        fill();
}

// Builds the level names and the slider's captions in the same order, since titleLoadChosen uses
// the slider's value as an index into m_levels. Levels "cave" and "hill" give the text
// "CAVE,HILL", where value 1 is "hill". m_levels is filled even when there is no option to show
// it.
void ReachedLevels::fill()
{
    m_levels = SingleplayerSession::progressData.reachedLevels;
    if (m_levels.empty() && !m_firstLevel.empty())
        m_levels.push_back(m_firstLevel);
    std::string text;
    for (FixedSymbol level : m_levels) {
        std::string name(level.c_str());
        // Goes through unsigned char because toupper is undefined for negative values, which a
        // plain char can hold.
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        text += (text.empty() ? "" : ",") + name;
    }
    Node* node = owner();
    ListOption* option = node ? node->getComponent<ListOption>() : nullptr;
    if (!option || !option->label()) {
        KRN_LOG("ReachedLevels of '%s': no slider option with a label to list the levels on",
                node ? node->fullName().c_str() : "(no node)");
        return;
    }
    // The text has to be set before the option reads its values from the label again.
    option->label()->setText(text);
    option->retrieveSliderOptions();
}

void ReachedLevels::loadLevel() { titleLoadChosen(this, "ReachedLevels", m_levels); }

// ---- LevelChoice

void LevelChoice::declareProperties(ComponentProperties<LevelChoice>& p)
{
    p.accessor<PropertyType::FixedSymbolArray>("levels", &LevelChoice::levels, &LevelChoice::setLevels, &Def::levels);
    p.callback("loadLevel", &LevelChoice::loadLevel).unsaved();
}

void LevelChoice::loadLevel() { titleLoadChosen(this, "LevelChoice", m_levels); }

} // namespace KorrinGames
