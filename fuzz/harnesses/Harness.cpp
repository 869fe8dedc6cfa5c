#include "harnesses/Harness.h"

#include "gameflow/SaveFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <tinyxml.h>
#include <unistd.h>

namespace KRN::Fuzz {

std::vector<Harness>& harnesses()
{
    static std::vector<Harness> all;
    return all;
}

const Harness* findHarness(std::string_view name)
{
    for (const Harness& h : harnesses())
        if (name == h.name)
            return &h;
    return nullptr;
}

namespace {

// Every save is flushed to its disk (fsync) before it counts: on a disk a
// fuzzer spends most of its time waiting for that, in memory it costs nothing.
const char* memoryFolder() { return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp"; }

struct WorkFolder {
    std::string path;
    WorkFolder()
    {
        const char* test = std::getenv("KRN_TEST_ROOT");
        const char* tmp = std::getenv("TMPDIR");
        const std::string parent = test && *test ? test : (tmp && *tmp ? tmp : memoryFolder());
        std::string pattern = parent + "/krn-fuzz-XXXXXX";
        if (const char* made = mkdtemp(pattern.data()))
            path = made;
    }
    ~WorkFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

} // namespace

const std::string& workFolder()
{
    static WorkFolder folder;
    return folder.path;
}

void removeSaveFile(const std::string& path)
{
    // Only ever a file of this process's own.
    if (workFolder().empty() || path.rfind(workFolder() + "/", 0) != 0)
        return;
    std::remove(path.c_str());
    std::remove(SaveFiles::backupPath(path).c_str());
    // Set-aside copies are numbered from the first free one on.
    if (std::remove((path + ".damaged").c_str()) != 0)
        return;
    for (int n = 2; std::remove((path + ".damaged." + std::to_string(n)).c_str()) == 0; ++n) {
    }
}

std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t count)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const std::string separator = "\n====\n";
    std::vector<std::string> parts;
    size_t from = 0;
    while (parts.size() + 1 < count) {
        const size_t at = text.find(separator, from);
        if (at == std::string::npos)
            break;
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

std::string printedRoot(const std::function<void(TiXmlElement* root)>& fill)
{
    TiXmlDocument document;
    TiXmlElement* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    fill(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

} // namespace KRN::Fuzz
