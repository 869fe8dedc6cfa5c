#pragma once
// The engine as level tests and the fuzz harnesses run it, without a window:
// registrations done, pools at their default sizes, the log open, and a user
// package (editable, not shipped: its files are outside input) with the level
// "alpha" active, its data folder "<root>/data/Tarnvale/" and its global
// folder "<root>/data/global/", which are also the application's own.
#include <string>

namespace KRN {
struct Package;
}

namespace KRN::Test {

// Returns the active package.
Package* startLevelEngine(const std::string& root);

} // namespace KRN::Test
