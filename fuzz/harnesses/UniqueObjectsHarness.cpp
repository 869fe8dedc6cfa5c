// The player's unique objects ("uo.xml"), read when progress loads and
// written with every save: whatever the file held, the registry reads it
// without harm, and what it writes reads back as the same records.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "core/gameManagement/UniqueObjectManager.h"
#include "platform/File.h"

#include <filesystem>

namespace KRN::Fuzz {

namespace {

// The sync folder as a first start finds it: no file set aside, no backup.
void emptyUniqueObjectsFolder(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
}

std::string runUniqueObjects(const uint8_t* data, size_t size)
{
    startEngine();
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    const std::string path = UniqueObjectManager::filePath();
    // Only ever a folder of this process's own is emptied.
    if (path.empty() || workFolder().empty() || path.rfind(workFolder() + "/", 0) != 0)
        return "the active package's sync folder is not in the work folder: '" + path + "'";
    emptyUniqueObjectsFolder(path);
    File::save(path.c_str(), data, int(size));
    registry->load();
    if (!registry->save())
        return "the records read could not be saved";
    const std::string first = readFileBytes(path);
    registry->load();
    registry->save();
    const std::string second = readFileBytes(path);
    registry->reset();
    if (first != second)
        return "the unique objects changed on the way through their file:\n--- saved\n" + first +
               "--- saved again\n" + second;
    return {};
}

RegisterHarness uniqueObjects("uo", runUniqueObjects);

} // namespace

} // namespace KRN::Fuzz
