// The user's "Options.xml", read at start-up and written back: what the save
// writes must read back as the same options.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "core/ConfigurationManager.h"
#include "platform/os/File.h"
#include "platform/os/System.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

namespace KRN::Fuzz {

namespace {

// Compares two saves rather than the input with a save, since the input may be malformed or laid
// out differently. startEngine comes first because it points the per-user folders into the work
// folder.
std::string runOptions(const uint8_t* data, size_t size)
{
    startEngine();
    const std::string path = std::string(System::savePath().c_str()) + "Options.xml";
    // Without this an empty input, which writes no file, would read the options of the input
    // before.
    File::remove(path.c_str());
    if (size)
        File::save(path.c_str(), data, int(size));
    ConfigurationManager* config = Singleton<ConfigurationManager>::instance();
    config->clear(false);
    config->init();
    const bool saved = config->saveUserConfig();
    const std::string first = readFileBytes(path);
    std::string failure;
    TiXmlDocument document;
    if (saved && !XmlUtils::loadDocumentFromSaveData(document, path.c_str(), false))
        failure = "the saved options are not readable:\n" + first;
    // Dropping the options in memory makes the second save depend on what init reads back from the
    // first.
    config->clear(false);
    config->init();
    config->saveUserConfig();
    const std::string second = readFileBytes(path);
    config->clear(false);
    // An unreadable save is reported first and not overwritten by the comparison.
    if (failure.empty() && first != second)
        failure = "the options changed on the way through their file:\n--- saved\n" + first + "--- saved again\n" +
                  second;
    return failure;
}

RegisterHarness options("options", runOptions);

} // namespace

} // namespace KRN::Fuzz
