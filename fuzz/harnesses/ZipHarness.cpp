// A downloaded package archive, extracted over an installed package: nothing
// may land outside the package's folder, and an archive that fails leaves the
// installed package as it was.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "platform/os/File.h"

#include <filesystem>

namespace KRN::Fuzz {

namespace {

namespace fs = std::filesystem;

std::string runZip(const uint8_t* data, size_t size)
{
    startEngine();
    const std::string root = workFolder() + "/zip";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root + "/in", ec);
    fs::create_directories(root + "/out/pack", ec);
    // Without the installed package (a full disk) there is nothing to judge.
    if (!File::save((root + "/out/pack/old.txt").c_str(), "old", 3))
        return std::string();
    const std::string archive = root + "/in/pack.zip";
    if (size)
        File::save(archive.c_str(), data, int(size));

    const bool extracted = File::unZip(archive.c_str(), (root + "/out").c_str());

    std::string failure;
    for (const fs::directory_entry& e : fs::directory_iterator(root + "/out", ec))
        if (e.path().filename() != "pack")
            failure += "extraction left " + e.path().string() + " beside the package\n";
    for (const fs::directory_entry& e : fs::directory_iterator(root + "/in", ec))
        if (e.path().filename() != "pack.zip")
            failure += "extraction wrote " + e.path().string() + " beside the archive\n";
    if (!extracted) {
        if (readFileBytes(root + "/out/pack/old.txt") != "old")
            failure += "a failed extraction lost the installed package\n";
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root + "/out/pack", ec))
            if (e.path().filename() != "old.txt")
                failure += "a failed extraction left " + e.path().string() + "\n";
    }
    fs::remove_all(root, ec);
    return failure;
}

RegisterHarness zip("zip", runZip);

} // namespace

} // namespace KRN::Fuzz
