#pragma once
// The engine as the harnesses run it: that of the level tests
// (tests/common/LevelSetup.h) below "<work>/bundle", and the level "alpha"
// without environments.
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
