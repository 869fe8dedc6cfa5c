// The player's unique objects ("uo.xml"), read when progress loads and
// written with every save: whatever the file held, the registry reads it
// without harm, and what it writes reads back as the same records.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "gameflow/UniqueObjectManager.h"
#include "platform/os/File.h"

namespace KRN::Fuzz {

namespace {

std::string runUniqueObjects(const uint8_t* data, size_t size)
{
    startEngine();
    UniqueObjectManager* registry = Singleton<UniqueObjectManager>::instance();
    const std::string path = UniqueObjectManager::filePath();
    // Only ever a file of this process's own is touched.
    if (path.empty() || workFolder().empty() || path.rfind(workFolder() + "/", 0) != 0)
        return "the active package's sync folder is not in the work folder: '" + path + "'";
    // As a first start finds it: no file set aside, no backup.
    removeSaveFile(path);
    File::save(path.c_str(), data, int(size));
    std::string failure;
    registry->load();
    if (registry->save()) {
        const std::string first = readFileBytes(path);
        registry->load();
        registry->save();
        const std::string second = readFileBytes(path);
        if (first != second)
            failure = "the unique objects changed on the way through their file:\n--- saved\n" + first +
                      "--- saved again\n" + second;
    } else {
        failure = "the records read could not be saved";
    }
    registry->reset();
    removeSaveFile(path);
    return failure;
}

RegisterHarness uniqueObjects("uo", runUniqueObjects);

} // namespace

} // namespace KRN::Fuzz
