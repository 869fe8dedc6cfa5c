#pragma once

#include "base/Symbol.h"

namespace KRN {

// The active package as the layers below game flow ask for it: its data
// folder and whether it is the core package (the shipped data). The package
// manager answers; it installs its answers at start-up. Without them the
// answers are those of no active package: the project's resource folder,
// and the core package.
class ActivePackage {
public:
    struct Answers {
        FixedSymbol (*dataFolder)() = nullptr;
        bool (*core)() = nullptr;
    };

    // Ends in a slash.
    static FixedSymbol dataFolder();
    static bool core();

    // Replaces the answers and returns the ones before.
    static Answers setAnswers(Answers answers);
};

} // namespace KRN
