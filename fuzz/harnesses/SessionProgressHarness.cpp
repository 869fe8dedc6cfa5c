// The single-player session's "progress.xml", read when progress loads and
// written with every save: whatever the file held, the session keeps only
// finite numbers, and what it writes reads back as itself.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "Tarnvale/SingleplayerSession.h"
#include "platform/os/File.h"

#include <cmath>
#include <filesystem>

namespace KRN::Fuzz {

namespace {

using KorrinGames::SingleplayerSession;

// The sync folder as a first start finds it: no file set aside, no backup.
void emptySessionProgressFolder(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
}

std::string checkSessionProgress()
{
    const SingleplayerSession::ProgressData& p = SingleplayerSession::progressData;
    if (!std::isfinite(p.playerPosition.x) || !std::isfinite(p.playerPosition.y) || !std::isfinite(p.health))
        return "the session took a number that is not finite\n";
    return {};
}

std::string runSessionProgress(const uint8_t* data, size_t size)
{
    startEngine();
    const std::string path = SingleplayerSession::progressFilePath();
    // Only ever a folder of this process's own is emptied.
    if (path.empty() || workFolder().empty() || path.rfind(workFolder() + "/", 0) != 0)
        return "the active package's sync folder is not in the work folder: '" + path + "'";
    emptySessionProgressFolder(path);
    File::save(path.c_str(), data, int(size));
    SingleplayerSession::init();
    SingleplayerSession::onLoadProgress();
    std::string failure = checkSessionProgress();
    if (!SingleplayerSession::onSaveProgress())
        return failure + "the progress read could not be saved";
    const std::string first = readFileBytes(path);
    SingleplayerSession::init();
    SingleplayerSession::onLoadProgress();
    failure += checkSessionProgress();
    SingleplayerSession::onSaveProgress();
    const std::string second = readFileBytes(path);
    SingleplayerSession::init();
    if (first != second)
        failure += "the progress changed on the way through its file:\n--- saved\n" + first + "--- saved again\n" +
                   second;
    return failure;
}

RegisterHarness sessionProgress("sessionprogress", runSessionProgress);

} // namespace

} // namespace KRN::Fuzz
