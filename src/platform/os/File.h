#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KRN {

// File and folder operations. Every operation reports success as a bool or an
// empty result; none stops the program.
class File {
public:
    static void init() {}
    static void initSave() {}

    static bool exists(const char* path);
    // Reads the whole file into a new[] buffer of length + 1 bytes, the last one 0.
    static bool load(const char* path, char*& buffer, int& length, bool flag = false);
    static bool loadSaveData(const char* path, char*& buffer, int& length);
    static bool loadFrom(const char* path, long offset, char*& buffer, int& length);
    static bool save(const char* path, const void* data, int length);
    // Replaces the file as one step: the bytes go to "<path>.tmp" beside it,
    // are flushed to the disk, and the temporary file is renamed over the
    // path, then the folder is flushed. A reader sees the old file or the new
    // one, never a part; on failure the old file stays and the temporary
    // file is removed. An empty file is allowed.
    static bool saveAtomic(const char* path, const void* data, size_t length);
    // The temporary name saveAtomic writes first.
    static std::string atomicTempPath(const char* path);
    static bool isAtomicTempName(const std::string& name);
    static bool append(const char* path, const void* data, int length);
    static bool copy(const char* destination, const char* source);
    static bool remove(const char* path);
    static bool removeEmptyDir(const char* path);
    static bool createDir(const char* path);
    static unsigned lastModified(const char* path);
    static void listFiles(std::vector<std::string>& out, const char* folder, const char* filter = nullptr);
    static void listFolders(std::vector<std::string>& out, const char* folder, const char* filter = nullptr);
    static bool directoryExists(const char* path);
    static bool copyFolder(const char* destination, const char* source, bool recursive, const char* filter = nullptr);
    static bool copyFolder(const char* destinationParent, const char* sourceParent, const char* name, bool recursive,
                           const char* filter = nullptr);
    static bool removeDir(const char* path, bool recursive);
    static bool createZip(const char* archivePath, const char* source);

    // What one archive may unpack to, its entries' sizes together and its
    // entries counted. A package is some megabytes in some hundred files;
    // a small archive may claim far more (611 KB unpacking to 629 MB), and
    // one past either limit is refused whole before anything is written.
    static constexpr uint64_t MaxUnpackedBytes = uint64_t(256) << 20;
    static constexpr uint64_t MaxArchiveEntries = 8192;
    struct UnzipLimits {
        uint64_t bytes = MaxUnpackedBytes;
        uint64_t entries = MaxArchiveEntries;
    };
    // Extracts into the folder of the archive's name below the destination,
    // which it replaces only when every entry came out whole: a failing
    // archive leaves the installed copy as it was. One past the limits is
    // logged.
    static bool unZip(const char* archivePath, const char* destinationFolder, const UnzipLimits& limits);
    static bool unZip(const char* archivePath, const char* destinationFolder)
    {
        return unZip(archivePath, destinationFolder, UnzipLimits{});
    }
};

} // namespace KRN
