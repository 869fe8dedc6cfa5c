/*
 * Gathers the static records of the action classes, numbers them by name at start-up, and drives
 * the clock of timed actions. An update starts the action if needed, adds the time step and passes
 * the elapsed fraction to step(), which finishes the action at 1.
 */
#include "actions/Action.h"

#include "actions/ActionManager.h"
#include "base/Initializer.h"
#include "platform/os/Logger.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace KRN::Actions {

namespace {

// A function-local static is built on first use, so records can register from static initialisers
// in any file, whatever their order.
std::vector<ActionClass*>& actionClassRecords()
{
    static std::vector<ActionClass*> records;
    return records;
}

} // namespace

ActionClass::ActionClass(const char* className) : name(AssignToFixedSymbol(className))
{
    std::vector<ActionClass*>& records = actionClassRecords();
    // Only the first record queues preMain, so one run numbers them all.
    if (records.empty())
        Initializer::AddInitializer(&ActionClass::preMain);
    records.push_back(this);
}

const ActionClass* ActionClass::find(const char* className)
{
    for (const ActionClass* record : actionClassRecords())
        if (std::strcmp(record->name.c_str(), className) == 0)
            return record;
    return nullptr;
}

void ActionClass::preMain()
{
    std::vector<ActionClass*> records = actionClassRecords();
    std::stable_sort(records.begin(), records.end(),
                     [](const ActionClass* a, const ActionClass* b) { return std::strcmp(a->name.c_str(), b->name.c_str()) < 0; });
    ActionManager* manager = the<ActionManager>();
    for (ActionClass* record : records)
        if (record->id == u32(-1))
            record->id = manager->nextClassId();
}

KRN_REGISTER_ACTION(ActionBase)
KRN_REGISTER_ACTION(FiniteTimeAction)
KRN_REGISTER_ACTION(Oneshot)

void ActionBase::print(unsigned depth, const char* name)
{
    for (unsigned i = 0; i < depth; ++i)
        KRN_LOGN("\t");
    KRN_LOG("%s  |  %.3f", name ? name : "genericAction", double(duration()));
}

void FiniteTimeAction::start()
{
    m_elapsed = 0.0f;
    m_finished = false;
    m_notStarted = false;
}

void FiniteTimeAction::step(float t)
{
    if (t >= 1.0f)
        finish();
}

void FiniteTimeAction::update(float dt)
{
    if (m_notStarted)
        start();
    m_elapsed += dt;
    if (dt > 0.0f)
        step(m_duration <= 0.0f ? 1.0f : std::clamp(m_elapsed / m_duration, 0.0f, 1.0f));
}

void FiniteTimeAction::setElapsed(float t)
{
    // Must come before the subtraction below, because start() zeroes the elapsed time. After a
    // reset, a 2-second action still has 2 elapsed; without this, setElapsed(0.5) would pass -1.5
    // to update() instead of 0.5.
    if (m_notStarted)
        start();
    update(t - m_elapsed);
}

} // namespace KRN::Actions
