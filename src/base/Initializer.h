#pragma once

namespace KRN {

// Registration functions collected during static initialisation (component
// types, enums, actions) and terminators (singleton destruction). A list is
// created on first use, so the order of static initialisers does not matter,
// and freed once it has run.
class Initializer {
public:
    using Function = void (*)();

    static void AddInitializer(Function f);
    static void Initialize();
    static void AddTerminator(Function f);
    static void Terminate();

    // A registration that every start-up of the process needs, not only the
    // first, because shut-down empties what it fills (enums, properties):
    // `preMain` is queued as an initializer and `postMain`, when given, as a
    // terminator, now and again after each Terminate(), so a second start-up
    // equals the first. Neither is queued twice in one list.
    static void AddStartupHook(Function preMain, Function postMain = nullptr);
};

} // namespace KRN
