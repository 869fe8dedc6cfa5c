#pragma once
// The engine as the harnesses run it: registrations done, the log open, and a
// user package (editable, not shipped: its files are outside input) whose
// data folder is "<work>/bundle/data/Tarnvale/" and global folder
// "<work>/bundle/data/global/", active, with the level "alpha".
#include <string>

namespace KRN {
class LevelState;
}

namespace KRN::Fuzz {

// Once per process; later calls only empty the log, which would otherwise
// grow with every input.
void startEngine();
// A file below the data folder ("levels/alpha.objects.xml"), or with a path
// starting with "global/" below the global folder.
std::string dataPath(const std::string& relative);
void writeData(const std::string& relative, const std::string& content);
// Empties the data and global folders.
void clearData();
LevelState* level();
std::string readFileBytes(const std::string& path);

} // namespace KRN::Fuzz
