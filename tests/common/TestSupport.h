#pragma once

#include <string>
#include <vector>

namespace KRN::Test {

// The per-process temporary folder the test main made (HOME points there).
const std::string& tempRoot();
void setTempRoot(const std::string& path);
// A fresh, empty folder below the temporary root.
std::string makeTempDir(const std::string& name);
void removeTree(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// The file's lines without their line ends (none for a missing file).
std::vector<std::string> readLines(const std::string& path);
// Folder of the test sources (fixtures live next to their tests).
std::string testDir();
// The repository's folder (data/, fuzz/ ...). Kept out of the compile lines of the tests, so
// that builds of clones at other paths share their compiler cache.
std::string sourceDir();
// The library the process tests preload into the game they start; empty when there is none.
std::string preloadLibrary();

} // namespace KRN::Test
