/*
 * File and folder helpers for tests, around one temporary root per process. The root is "/tmp"
 * until setTempRoot replaces it, and makeTempDir uses the value it has at the time of the call.
 * The source folders and the preload library are fixed when the tests are built.
 */
#include "common/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace KRN::Test {

namespace {
std::string g_root = "/tmp";
}

const std::string& tempRoot() { return g_root; }
void setTempRoot(const std::string& path) { g_root = path; }

std::string makeTempDir(const std::string& name)
{
    // Whatever an earlier call with this name left is deleted, so two users of one name empty each
    // other's folder.
    std::string path = g_root + "/" + name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

void removeTree(const std::string& path)
{
    // With an error code, a removal that fails is ignored and does not throw.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string readFile(const std::string& path)
{
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    // "a\n\nb\n" gives "a", "" and "b": the last line end adds no empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string testDir() { return KRN_TEST_DIR; }
std::string sourceDir() { return KRN_SOURCE_DIR; }
std::string preloadLibrary()
{
#ifdef KRN_PRELOAD_LIBRARY
    return KRN_PRELOAD_LIBRARY;
#else
    return {};
#endif
}

} // namespace KRN::Test
