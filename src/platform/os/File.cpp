#include "platform/os/File.h"

#include "platform/os/Logger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace KRN {

namespace {

bool writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t w = write(fd, data, length);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        length -= static_cast<size_t>(w);
    }
    return true;
}

// Plain descriptors rather than stdio: each log line is a file written this
// way, and a stream would set up a buffer for every one.
bool writeFile(const char* path, const void* data, int length, int flags)
{
    if (!path || !data || length <= 0)
        return false;
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, static_cast<const char*>(data), static_cast<size_t>(length));
    return (close(fd) == 0) && written;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void listEntries(std::vector<std::string>& out, const char* folder, const char* filter, bool wantFolders)
{
    out.clear();
    if (!folder || !*folder || std::strlen(folder) >= 4096)
        return;
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        size_t nameLength = std::strlen(entry->d_name);
        std::string full = std::string(folder) + "/" + entry->d_name;
        if (nameLength >= 256 || full.size() > 4095)
            continue;
        // The entry's type when the filesystem gives it, without a stat per
        // entry; links are followed, as stat does.
        const bool known = entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK;
        bool folderEntry = known ? entry->d_type == DT_DIR : isDirectory(full);
        if (folderEntry != wantFolders)
            continue;
        if (filter && !std::strstr(entry->d_name, filter))
            continue;
        out.emplace_back(entry->d_name);
    }
    closedir(dir);
}

bool isDotName(const std::string& name) { return name == "." || name == ".."; }

bool isSymlink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// An archive entry may only name a place inside the extraction folder.
bool safeEntryName(const char* name)
{
    if (!name || !*name || name[0] == '/' || std::strchr(name, '\\'))
        return false;
    const char* p = name;
    while (*p) {
        const char* slash = std::strchr(p, '/');
        size_t length = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
        std::string part(p, length);
        if (part == ".." || (part.empty() && slash && slash != name + std::strlen(name) - 1))
            return false;
        if (!slash)
            break;
        p = slash + 1;
    }
    return true;
}

bool zipFolder(zip_t* archive, const std::string& prefix, const std::string& folder)
{
    std::vector<std::string> names;
    File::listFolders(names, folder.c_str());
    for (const std::string& name : names) {
        if (isDotName(name))
            continue;
        std::string entry = prefix + name + "/";
        if (zip_dir_add(archive, entry.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            return false;
        if (!zipFolder(archive, entry, folder + name + "/"))
            return false;
    }
    File::listFiles(names, folder.c_str());
    for (const std::string& name : names) {
        std::string path = folder + name;
        zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
        if (!source)
            return false;
        std::string entry = prefix + name;
        if (zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            return false;
        }
    }
    return true;
}

// Writes one archive entry below `base`: a folder for a name ending in "/",
// else the file, read in bounded pieces (an entry's size comes from the
// archive, which may claim gigabytes). False when the entry does not read
// whole, its checksum fails, or the file cannot be written.
bool extractEntry(zip_t* archive, zip_uint64_t index, const std::string& base)
{
    zip_stat_t st;
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    const std::string entry = st.name;
    const std::string path = base + "/" + entry;
    if (entry.back() == '/')
        return File::createDir(path.c_str());
    if (size_t cut = path.rfind('/'); cut != std::string::npos && !File::createDir(path.substr(0, cut).c_str()))
        return false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr;
    zip_uint64_t total = 0;
    char buffer[65536];
    while (ok) {
        const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        total += static_cast<zip_uint64_t>(read);
        ok = total <= st.size && std::fwrite(buffer, 1, static_cast<size_t>(read), out) == static_cast<size_t>(read);
    }
    // Closing reports a checksum that does not match.
    ok = zip_fclose(file) == 0 && ok && total == st.size;
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

} // namespace

bool File::exists(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0;
}

bool File::load(const char* path, char*& buffer, int& length, bool)
{
    buffer = nullptr;
    length = 0;
    if (!path)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size > 0x7ffffffe) {
        close(fd);
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    char* data = new char[size + 1];
    size_t done = 0;
    while (done < size) {
        const ssize_t r = read(fd, data + done, size - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    const bool closed = close(fd) == 0;
    if (done != size || !closed) {
        delete[] data;
        return false;
    }
    data[size] = 0;
    buffer = data;
    length = static_cast<int>(size);
    return true;
}

bool File::loadSaveData(const char* path, char*& buffer, int& length) { return load(path, buffer, length); }

bool File::loadFrom(const char* path, long offset, char*& buffer, int& length)
{
    buffer = nullptr;
    length = 0;
    struct stat st;
    if (!path || offset < 0 || stat(path, &st) != 0 || offset > st.st_size)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    size_t size = static_cast<size_t>(st.st_size - offset);
    char* data = new char[size + 1];
    bool ok = std::fseek(f, offset, SEEK_SET) == 0 && std::fread(data, 1, size, f) == size;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        delete[] data;
        return false;
    }
    data[size] = 0;
    buffer = data;
    length = static_cast<int>(size);
    return true;
}

bool File::save(const char* path, const void* data, int length) { return writeFile(path, data, length, O_TRUNC); }
bool File::append(const char* path, const void* data, int length)
{
    return writeFile(path, data, length, O_APPEND);
}

namespace {

constexpr const char* AtomicTempSuffix = ".tmp";

// Makes a finished rename durable. Filesystems that cannot flush a folder
// say so with EINVAL; the rename itself has happened then.
bool syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    return close(fd) == 0 && ok;
}

} // namespace

std::string File::atomicTempPath(const char* path) { return std::string(path ? path : "") + AtomicTempSuffix; }

bool File::isAtomicTempName(const std::string& name)
{
    const size_t n = std::strlen(AtomicTempSuffix);
    return name.size() > n && name.compare(name.size() - n, n, AtomicTempSuffix) == 0;
}

bool File::saveAtomic(const char* path, const void* data, size_t length)
{
    if (!path || !*path || (!data && length > 0))
        return false;
    const std::string temp = atomicTempPath(path);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, static_cast<const char*>(data), length);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    return syncFolderOf(path);
}

bool File::copy(const char* destination, const char* source)
{
    if (!destination || !source)
        return false;
    int in = open(source, O_RDONLY);
    if (in < 0)
        return false;
    // Truncating the destination would empty the source: it already holds the bytes.
    struct stat sourceStat, destinationStat;
    if (fstat(in, &sourceStat) == 0 && stat(destination, &destinationStat) == 0 &&
        sourceStat.st_dev == destinationStat.st_dev && sourceStat.st_ino == destinationStat.st_ino) {
        close(in);
        return true;
    }
    int out = open(destination, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    char block[4096];
    bool ok = true;
    while (ok) {
        ssize_t n = read(in, block, sizeof block);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        const char* p = block;
        while (n > 0) {
            ssize_t w = write(out, p, static_cast<size_t>(n));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            p += w;
            n -= w;
        }
    }
    close(in);
    if (close(out) != 0)
        ok = false;
    return ok;
}

bool File::remove(const char* path) { return path && unlink(path) == 0; }
bool File::removeEmptyDir(const char* path) { return path && rmdir(path) == 0; }

bool File::createDir(const char* path)
{
    if (!path || !*path)
        return false;
    std::string p = path;
    // Most calls find the folder made already: one look instead of a
    // mkdir for every part of the path.
    if (isDirectory(p))
        return true;
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return isDirectory(p);
}

unsigned File::lastModified(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return 0;
    return static_cast<unsigned>(st.st_mtime);
}

void File::listFiles(std::vector<std::string>& out, const char* folder, const char* filter)
{
    listEntries(out, folder, filter, false);
}

void File::listFolders(std::vector<std::string>& out, const char* folder, const char* filter)
{
    listEntries(out, folder, filter, true);
}

bool File::directoryExists(const char* path)
{
    if (!path)
        return false;
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

bool File::copyFolder(const char* destination, const char* source, bool recursive, const char* filter)
{
    if (!createDir(destination))
        return false;
    std::vector<std::string> names;
    if (recursive) {
        listFolders(names, source, filter);
        for (const std::string& name : names) {
            if (isDotName(name))
                continue;
            std::string d = std::string(destination) + "/" + name;
            std::string s = std::string(source) + "/" + name;
            if (!copyFolder(d.c_str(), s.c_str(), true, filter))
                return false;
        }
    }
    listFiles(names, source, filter);
    for (const std::string& name : names) {
        std::string d = std::string(destination) + "/" + name;
        std::string s = std::string(source) + "/" + name;
        if (!copy(d.c_str(), s.c_str()))
            return false;
    }
    return true;
}

bool File::copyFolder(const char* destinationParent, const char* sourceParent, const char* name, bool recursive,
                      const char* filter)
{
    std::string d = std::string(destinationParent) + "/" + name;
    std::string s = std::string(sourceParent) + "/" + name;
    return copyFolder(d.c_str(), s.c_str(), recursive, filter);
}

// A link to a folder is removed as a link: removal never reaches what lies
// outside the folder.
bool File::removeDir(const char* path, bool recursive)
{
    if (!path)
        return false;
    std::vector<std::string> names;
    if (recursive) {
        listFolders(names, path);
        for (const std::string& name : names) {
            if (isDotName(name))
                continue;
            std::string sub = std::string(path) + "/" + name;
            bool removed = isSymlink(sub) ? remove(sub.c_str()) : removeDir(sub.c_str(), true);
            if (!removed)
                return false;
        }
    }
    listFiles(names, path);
    for (const std::string& name : names) {
        std::string file = std::string(path) + "/" + name;
        if (!remove(file.c_str()))
            return false;
    }
    return removeEmptyDir(path);
}

// Always writes a new archive (ZIP_TRUNCATE: no stale entries of an old file)
// and reports what closing it reports.
bool File::createZip(const char* archivePath, const char* source)
{
    if (!archivePath || !source)
        return false;
    int error = 0;
    zip_t* archive = zip_open(archivePath, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = true;
    if (directoryExists(source)) {
        std::string folder = source;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        ok = zipFolder(archive, "", folder);
    } else {
        const char* slash = std::strrchr(source, '/');
        const char* name = slash ? slash + 1 : source;
        zip_source_t* src = zip_source_file(archive, source, 0, -1);
        if (!src || !*name || zip_file_add(archive, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            ok = false;
        }
    }
    if (!ok) {
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive); // a failed close leaves the archive open
        return false;
    }
    return true;
}

// Extraction refuses the whole archive before writing anything when an entry
// could land outside the target folder: absolute names, "..", backslashes,
// and, for an archive that carries its own top folder, entries outside it;
// so it does for more entries or bytes than the limits allow. Only names
// ending in "/" are folders; an empty file stays a file.
bool File::unZip(const char* archivePath, const char* destinationFolder, const UnzipLimits& limits)
{
    if (!archivePath || !destinationFolder || !*destinationFolder)
        return false;
    int error = 0;
    zip_t* archive = zip_open(archivePath, ZIP_RDONLY, &error);
    if (!archive)
        return false;

    const char* slash = std::strrchr(archivePath, '/');
    std::string name = (slash ? slash + 1 : archivePath);
    if (name.size() > 511)
        name.resize(511);
    if (size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    if (name.empty() || isDotName(name) || name.find('\\') != std::string::npos) {
        zip_discard(archive);
        return false;
    }

    zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > 0 && static_cast<uint64_t>(count) > limits.entries) {
        KRN_LOG("Archive '%s' is refused: it holds %lld entries, more than %llu", archivePath,
                static_cast<long long>(count), static_cast<unsigned long long>(limits.entries));
        zip_discard(archive);
        return false;
    }
    const std::string topFolder = name + "/";
    const char* first = count > 0 ? zip_get_name(archive, 0, 0) : nullptr;
    const bool ownTopFolder = first && topFolder == first;
    // Each entry is written up to the size it claims and no further, so the
    // claims added up bound what extraction writes.
    uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        zip_stat_t st;
        bool inside = safeEntryName(entry) &&
                      (!ownTopFolder || std::strncmp(entry, topFolder.c_str(), topFolder.size()) == 0);
        bool ok = inside && zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
                  (st.valid & ZIP_STAT_SIZE) && st.size <= 0x7ffffffe;
        if (ok && (unpacked += st.size) > limits.bytes) {
            KRN_LOG("Archive '%s' is refused: it unpacks to more than %llu bytes", archivePath,
                    static_cast<unsigned long long>(limits.bytes));
            ok = false;
        }
        if (!ok) {
            zip_discard(archive);
            return false;
        }
    }

    // Extracted into a folder of its own beside the target, which replaces
    // the installed package only when every entry came out whole: a failing
    // archive leaves the old package as it was and nothing of the new one.
    if (!createDir(destinationFolder)) {
        zip_discard(archive);
        return false;
    }
    std::string staging = std::string(destinationFolder) + "/." + name + ".unzip-XXXXXX";
    if (!mkdtemp(staging.data())) {
        zip_discard(archive);
        return false;
    }
    // The new package and the old one lie in folders of their own there, so
    // no package name can clash with the other's place.
    const std::string fresh = staging + "/new";
    const std::string staged = fresh + "/" + name;
    bool ok = createDir(fresh.c_str()) && (ownTopFolder || createDir(staged.c_str()));
    const std::string base = ownTopFolder ? fresh : staged;
    for (zip_int64_t i = 0; i < count && ok; ++i)
        ok = extractEntry(archive, static_cast<zip_uint64_t>(i), base);
    zip_discard(archive);

    // The old target moves aside; a link in its place is removed, not followed.
    const std::string target = std::string(destinationFolder) + "/" + name;
    const std::string old = staging + "/old";
    bool movedAside = false;
    if (ok) {
        if (isSymlink(target))
            ok = remove(target.c_str());
        else if (exists(target.c_str()))
            ok = movedAside = std::rename(target.c_str(), old.c_str()) == 0;
    }
    if (ok && std::rename(staged.c_str(), target.c_str()) != 0) {
        ok = false;
        if (movedAside)
            std::rename(old.c_str(), target.c_str());
    }
    removeDir(staging.c_str(), true);
    return ok;
}

} // namespace KRN
