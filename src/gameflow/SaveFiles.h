#pragma once

#include <string>

class TiXmlDocument;

namespace KRN {

// The one writer and the one reader of the player's save data: level
// progress, the transcending node, unique objects ("uo.xml"), scoreboards
// ("scores.xml"), their backup copies and the per-user package files.
//
// Writing replaces a file in one step (File::saveAtomic): whatever happens,
// the file on disk is the old version or the new one. A failed write is
// logged and the old file stays.
//
// Reading never loses a damaged file: a file that does not parse (or has no
// root element) is renamed to "<name>.damaged" (then "<name>.damaged.2",
// ...), reported in the log and the editor's notifications, and the copy of
// the same name in the folder's "backup" subfolder is read in its place.
//
//     TiXmlDocument document;
//     if (SaveFiles::loaded(SaveFiles::load(document, path.c_str()))) ... document.FirstChildElement() ...
//     TiXmlDocument out(path.c_str()); ... SaveFiles::save(out);
namespace SaveFiles {

enum class Read {
    Loaded,     // the file itself
    FromBackup, // the file was damaged and set aside; its backup copy was read
    Missing,    // no such file: a normal case, nothing is reported
    Damaged,    // the file was damaged and set aside, and no usable backup exists
};

inline bool loaded(Read read) { return read == Read::Loaded || read == Read::FromBackup; }

// The largest save file read or copied; a larger one counts as damaged (it
// is kept aside, not read), as no save of the game comes near it.
constexpr unsigned long long MaxFileBytes = 64ull << 20;
// Whether the file exists and is no larger than MaxFileBytes.
bool withinSizeLimit(const char* path);

// "<folder>/backup/<name>" for "<folder>/<name>".
std::string backupPath(const std::string& path);

// Reads the save file into the document (see above). On success the
// document's value is `path` (also when the backup was read), so saving it
// writes the file itself.
Read load(TiXmlDocument& document, const char* path);

// Writes the document, tab-indented, to `path` (the document's own value
// when null). False, logged, when it could not be written.
bool save(const TiXmlDocument& document, const char* path = nullptr);

// Replaces `destination` with the bytes of `source` in one step. False when
// the source cannot be read or the destination not written (not logged).
bool copy(const char* destination, const char* source);

// Renames a damaged file to the first free "<path>.damaged", "<path>.damaged.2",
// ...; returns the new path, or empty when it could not be renamed.
std::string setAside(const char* path);

} // namespace SaveFiles

} // namespace KRN
