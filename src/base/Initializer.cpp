/*
 * Keeps two queues of function pointers, one for start-up and one for shut-down, and a lasting
 * list of hook pairs that refills both. Functions run in the order they were added, and a queue is
 * gone once run. Hooks skip functions already waiting; direct additions do not.
 */
#include "base/Initializer.h"

#include <cstddef>
#include <vector>

namespace KRN {

namespace {

// Returned by reference so that append() and runAndFree() can replace the pointer itself.
std::vector<Initializer::Function>*& initializers()
{
    static std::vector<Initializer::Function>* list = nullptr;
    return list;
}

std::vector<Initializer::Function>*& terminators()
{
    static std::vector<Initializer::Function>* list = nullptr;
    return list;
}

void append(std::vector<Initializer::Function>*& list, Initializer::Function f)
{
    if (!list)
        list = new std::vector<Initializer::Function>();
    list->push_back(f);
}

// The length is read again before every call: functions appended while the
// list runs are run in the same pass.
void runAndFree(std::vector<Initializer::Function>*& list)
{
    if (!list)
        return;
    // An index survives the vector moving its storage when a called function appends.
    for (std::size_t i = 0; i < list->size(); ++i)
        (*list)[i]();
    delete list;
    list = nullptr;
}

struct StartupHook {
    Initializer::Function preMain;
    Initializer::Function postMain;
};

// Never freed: the hooks are queued again for every start-up.
std::vector<StartupHook>& startupHooks()
{
    static std::vector<StartupHook> hooks;
    return hooks;
}

void appendOnce(std::vector<Initializer::Function>*& list, Initializer::Function f)
{
    // A hook without a postMain arrives here as null, which runAndFree() would otherwise call.
    if (!f)
        return;
    if (list)
        for (Initializer::Function queued : *list)
            if (queued == f)
                return;
    append(list, f);
}

void queueHook(const StartupHook& hook)
{
    appendOnce(initializers(), hook.preMain);
    appendOnce(terminators(), hook.postMain);
}

} // namespace

void Initializer::AddInitializer(Function f) { append(initializers(), f); }
void Initializer::Initialize() { runAndFree(initializers()); }
void Initializer::AddTerminator(Function f) { append(terminators(), f); }

void Initializer::Terminate()
{
    // Hooks queued before this pass would be freed with the list, leaving the next shut-down
    // without their postMain.
    runAndFree(terminators());
    for (const StartupHook& hook : startupHooks())
        queueHook(hook);
}

void Initializer::AddStartupHook(Function preMain, Function postMain)
{
    startupHooks().push_back({preMain, postMain});
    queueHook(startupHooks().back());
}

} // namespace KRN
