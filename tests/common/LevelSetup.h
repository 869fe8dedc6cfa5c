#pragma once
// The engine as level tests and the fuzz harnesses run it, without a window:
// registrations done, pools at their default sizes, the log open, and a user
// package (editable, not shipped: its files are outside input) with the level
// "alpha" active, its data folder "<package>/data/Tarnvale/" and its global
// folder "<package>/data/global/". The application's own folders are the same
// below `root`; with the package in the same place, files that a loader tells
// apart by folder count as the application's.
#include <string>

namespace KRN {
struct Package;
}

namespace KRN::Test {

// Returns the active package.
Package* startLevelEngine(const std::string& root, const std::string& package);
inline Package* startLevelEngine(const std::string& root) { return startLevelEngine(root, root); }

// Undoes what startLevelEngine set up: the packages, the editor's
// notifications, the log and the paths.
void stopLevelEngine();

// The editor's manager goes, if something made it, and the editor's state
// in EditMode with it: through the kernel's EditorService, as the layers
// below the editor reach it (and make it, on first use).
void dropEditor();

// A per-user folder of the test's own, "<root>/share", while it lives; the
// earlier one comes back afterwards.
class OwnUserFolder {
public:
    explicit OwnUserFolder(const std::string& root);
    ~OwnUserFolder();
    OwnUserFolder(const OwnUserFolder&) = delete;
    OwnUserFolder& operator=(const OwnUserFolder&) = delete;

private:
    std::string m_saved;
};

} // namespace KRN::Test
