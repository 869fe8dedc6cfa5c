/*
 * Reads, writes and copies XML save files and falls back to a backup when one is damaged. load()
 * tests a file through readWhole(); on failure it moves the file away with setAside() before it
 * tries the path from backupPath(). save() and copy() only write, so filling the backup folder is
 * up to callers. No state is kept between calls: results travel in the return value and the
 * caller's document.
 */
#include "gameflow/SaveFiles.h"

#include "core/Notices.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace KRN::SaveFiles {

namespace {

// A document that parsed and has a root element; the parser accepts a file
// cut off right after its declaration.
bool readWhole(TiXmlDocument& document, const char* path)
{
    if (!withinSizeLimit(path)) {
        KRN_LOG("Save file '%s' is larger than %llu bytes; it is not read", path, MaxFileBytes);
        return false;
    }
    return XmlUtils::loadDocumentFromSaveData(document, path, false) && document.FirstChildElement();
}

void report(const std::string& text)
{
    KRN_LOG("%s", text.c_str());
    Notices::notify(WarnLevel::Error, text.c_str());
}

} // namespace

bool withinSizeLimit(const char* path)
{
    // The error_code form reports a missing file as an error instead of throwing. The limit is
    // inclusive: 67108864 bytes pass, one more does not.
    std::error_code error;
    const std::uintmax_t size = path ? std::filesystem::file_size(path, error) : 0;
    return path && !error && size <= MaxFileBytes;
}

std::string backupPath(const std::string& path)
{
    // "sync/user.uo.xml" has its last slash at 4 and becomes "sync/backup/user.uo.xml".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "backup/" + path;
    return path.substr(0, slash + 1) + "backup/" + path.substr(slash + 1);
}

std::string setAside(const char* path)
{
    if (!path || !*path)
        return {};
    // A thousand kept-aside copies of one file is a sign of something else.
    for (int n = 1; n <= 1000; ++n) {
        std::string target = std::string(path) + ".damaged";
        if (n > 1) {
            target += '.';
            target += std::to_string(n);
        }
        // Taken names are skipped because rename() may replace an existing file, which would lose
        // an earlier kept copy.
        if (File::exists(target.c_str()))
            continue;
        return std::rename(path, target.c_str()) == 0 ? target : std::string();
    }
    return {};
}

Read load(TiXmlDocument& document, const char* path)
{
    if (!path || !*path || !File::exists(path))
        return Read::Missing;
    if (readWhole(document, path))
        return Read::Loaded;

    const std::string keptAs = setAside(path);
    if (keptAs.empty())
        report(std::string("Save file '") + path + "' is damaged and could not be set aside; it is not read");
    else
        report(std::string("Save file '") + path + "' is damaged; it is kept as '" + keptAs + "'");

    const std::string backup = backupPath(path);
    // Drops whatever the failed parse left in the document before the backup is read into it.
    document.Clear();
    if (File::exists(backup.c_str())) {
        if (readWhole(document, backup.c_str())) {
            KRN_LOG("Reading its backup copy '%s' instead", backup.c_str());
            // save() without a path writes to the document's value, so it must name the main file,
            // not the backup.
            document.SetValue(path);
            return Read::FromBackup;
        }
        report("Its backup copy '" + backup + "' is damaged too; it is not read");
        document.Clear();
    }
    return Read::Damaged;
}

bool save(const TiXmlDocument& document, const char* path)
{
    const char* target = path ? path : document.Value();
    bool written;
    // The document is const, so a different target needs a copy whose value can be changed.
    if (path && document.ValueStr() != path) {
        TiXmlDocument copy(document);
        copy.SetValue(path);
        written = XmlUtils::saveDocument(copy);
    } else {
        written = XmlUtils::saveDocument(document);
    }
    if (!written)
        KRN_LOG("Cannot write save file '%s'; the earlier file is kept", target ? target : "");
    return written;
}

bool copy(const char* destination, const char* source)
{
    char* raw = nullptr;
    int length = 0;
    if (!destination || !withinSizeLimit(source) || !File::load(source, raw, length))
        return false;
    // Owns the loaded buffer, so it is freed whether or not the write succeeds.
    std::unique_ptr<char[]> bytes(raw);
    return File::saveAtomic(destination, bytes.get(), static_cast<size_t>(length));
}

} // namespace KRN::SaveFiles
