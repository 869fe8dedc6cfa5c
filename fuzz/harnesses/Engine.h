#pragma once
// The engine as the harnesses run it: that of the level tests
// (tests/common/LevelSetup.h), the application below "<work>/bundle", the
// user package below "<work>/package", and the level "alpha" without
// environments.
#include <string>

namespace KRN {
class LevelState;
}

namespace KRN::Fuzz {

// Once per process; later calls only empty the log, which would otherwise
// grow with every input.
void startEngine();
// A file below the package's data folder ("levels/alpha.objects.xml"), or
// with a path starting with "global/" below its global folder; writeData also
// takes "application/" for applicationPath.
std::string dataPath(const std::string& relative);
void writeData(const std::string& relative, const std::string& content);
// A file below the application's own project folder (where the strings files
// are looked up).
std::string applicationPath(const std::string& relative);
// Empties the package's data and global folders.
void clearData();
LevelState* level();
std::string readFileBytes(const std::string& path);

} // namespace KRN::Fuzz
