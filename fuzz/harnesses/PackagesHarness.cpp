// The package list as the game finds it at start-up: the per-user
// "packages.xml" (the last active and edited packages, each package's last
// edited level) and a user or workshop package's "info.xml", in a folder of
// any name a download could give it. Input parts, split at "====" lines:
// "packages.xml", "info.xml", the folder's name (one line; "fuzzed" when it
// is no name a folder can have).
//
// Names read from the files must come out plain before they name a file, the
// last active package is always one, the last edited one is editable, and
// what "packages.xml" is written as must read back as the same choice.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "gameflow/PackageManager.h"
#include "platform/os/File.h"
#include "platform/os/System.h"
#include "utils/PathUtils.h"

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace KRN::Fuzz {

namespace {

std::string packageFolderName(std::string text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty() || text.size() > 255 || text == "." || text == ".." ||
        text.find_first_of(std::string("/\0\n", 3)) != std::string::npos)
        return "fuzzed";
    return text;
}

// What the next start takes from "packages.xml".
std::string rememberedPackageChoice(PackageManager* packages)
{
    auto nameOf = [](const Package* p) { return p ? std::string(p->name.c_str()) : std::string("(none)"); };
    std::string text = "last active " + nameOf(packages->lastActivePackage()) + ", last edited " +
                       nameOf(packages->lastEditedPackage()) + "\n";
    for (const auto& [name, p] : packages->packages())
        text += std::string(name.c_str()) + ": last edited level '" + p.lastEditedLevelName.c_str() + "' of kind '" +
                p.lastEditedLevelKind.c_str() + "'\n";
    return text;
}

std::string checkPackageList(PackageManager* packages, const std::string& userFolder)
{
    std::string failure;
    if (!packages->master())
        failure += "no master package\n";
    if (!packages->lastActivePackage())
        failure += "no last active package\n";
    if (const Package* edited = packages->lastEditedPackage(); edited && !edited->editable)
        failure += std::string("the last edited package ") + edited->name.c_str() + " is not editable\n";
    auto plainOrEmpty = [](FixedSymbol name) { return name.empty() || PathUtils::isPlainName(name.c_str()); };
    for (const auto& [name, p] : packages->packages()) {
        const std::string label = std::string("package '") + name.c_str() + "': ";
        if (!PathUtils::isPlainName(name.c_str()))
            failure += label + "its name is not plain\n";
        if (!plainOrEmpty(p.lastEditedLevelName))
            failure += label + "its last edited level '" + p.lastEditedLevelName.c_str() + "' is not plain\n";
        if (p.core)
            continue;
        if (std::string(p.dataFolder.c_str()) != userFolder + name.c_str() + "/")
            failure += label + "its data folder is " + p.dataFolder.c_str() + "\n";
        if (!plainOrEmpty(p.startLevel))
            failure += label + "its start level '" + p.startLevel.c_str() + "' is not plain\n";
        for (FixedSymbol level : p.levels)
            if (!PathUtils::isPlainName(level.c_str()))
                failure += label + "its level '" + level.c_str() + "' is not plain\n";
    }
    return failure;
}

// The files a run leaves in the per-user folder: "packages.xml", the damaged
// copies set aside beside it, the user packages and their sync folders.
void clearPackageUserFiles(const std::string& document)
{
    std::vector<std::string> files;
    File::listFiles(files, document.c_str());
    for (const std::string& file : files)
        if (file.rfind("packages.xml", 0) == 0)
            File::remove((document + file).c_str());
    File::removeDir((document + "backup").c_str(), true);
    File::removeDir(System::packagePath().c_str(), true);
    File::removeDir(System::syncPath().c_str(), true);
}

std::string runPackages(const uint8_t* data, size_t size)
{
    startEngine();
    PackageManager* packages = the<PackageManager>();
    const Package engine = *packages->activePackage();
    const std::string document = System::documentPath().c_str();
    const std::string userFolder = System::packagePath().c_str();
    // Once a process: the application's package, and a per-user folder
    // without packages. Later inputs remove only what the one before wrote.
    static const bool prepared = [&] {
        writeData("application/packages/master.package.xml",
                  "<root friendlyName=\"Tarnvale\" startKind=\"Level\" startLevel=\"demo\" levels=\"demo,pond\" />");
        clearPackageUserFiles(document);
        File::createDir(userFolder.c_str());
        File::createDir(System::syncPath().c_str());
        File::createDir(engine.syncFolder.c_str());
        return true;
    }();
    (void)prepared;
    // Other harnesses save the list too.
    removeSaveFile(PackageManager::metaInfoPath());

    const std::vector<std::string> parts = splitParts(data, size, 3);
    const std::string name = packageFolderName(parts.size() > 2 ? parts[2] : std::string());
    const std::string folder = userFolder + name;
    mkdir(folder.c_str(), 0755);
    if (parts.size() > 1)
        File::save((folder + "/info.xml").c_str(), parts[1].data(), int(parts[1].size()));
    if (!parts[0].empty())
        File::save(PackageManager::metaInfoPath().c_str(), parts[0].data(), int(parts[0].size()));

    packages->clear();
    packages->loadAll();
    std::string failure = checkPackageList(packages, userFolder);
    const std::string first = rememberedPackageChoice(packages);
    packages->saveMetaInfo();
    const std::string saved = readFileBytes(PackageManager::metaInfoPath());
    packages->clear();
    packages->loadAll();
    failure += checkPackageList(packages, userFolder);
    if (const std::string again = rememberedPackageChoice(packages); again != first)
        failure += "the package list changed on the way through its file:\n--- read\n" + first +
                   "--- read again\n" + again + "--- written\n" + saved;

    // The engine's own package is back for the other harnesses; what the
    // loads wrote goes: the list, the package and the (empty) sync folders
    // they made for the two packages.
    packages->clear();
    removeSaveFile(PackageManager::metaInfoPath());
    File::remove((folder + "/info.xml").c_str());
    rmdir(folder.c_str());
    for (const std::string& made : {std::string("master"), name})
        if (const std::string sync = std::string(System::syncPath().c_str()) + made + "/"; sync != engine.syncFolder.c_str())
            rmdir(sync.c_str());
    packages->activate(packages->addPackage(engine), false);
    return failure;
}

RegisterHarness packagesHarness("packages", runPackages);

} // namespace

} // namespace KRN::Fuzz
