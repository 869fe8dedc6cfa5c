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
};

} // namespace KRN
