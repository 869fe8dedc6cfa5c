#include "fuzz/ShippedInputs.h"

#include "common/TestSupport.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace KRN::Fuzz::Test {

namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The files below root/data, sorted: a listing's order is no order.
std::vector<fs::path> dataFiles(const std::string& root)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root + "/data", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string readIfThere(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? KRN::Test::readFile(path.string()) : std::string();
}

// A level or environment as the scene harness reads it: FOLDER/NAME's
// templates, objects and configuration, a missing one an empty part.
std::string sceneInput(const fs::path& base)
{
    std::string bytes;
    const char* const words[] = {"templates", "objects", "config"};
    for (const char* word : words) {
        if (word != words[0])
            bytes += "\n====\n";
        bytes += readIfThere(base.string() + "." + word + ".xml");
    }
    return bytes;
}

std::vector<std::string> packageLevels(const fs::path& package)
{
    std::vector<std::string> names;
    TiXmlDocument document;
    const std::string text = KRN::Test::readFile(package.string());
    document.Parse(text.c_str());
    const TiXmlElement* root = document.FirstChildElement();
    const char* levels = root ? root->Attribute("levels") : nullptr;
    std::istringstream in(levels ? levels : "");
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

std::vector<ShippedInput> sceneInputs(const std::string& root)
{
    std::map<fs::path, ShippedInput> inputs; // by FOLDER/NAME, each once
    std::set<std::string> described;
    std::vector<std::pair<std::string, std::string>> listed; // package file, level
    for (const fs::path& file : dataFiles(root)) {
        const std::string name = file.filename().string();
        if (file.parent_path().filename() == "packages" && endsWith(name, ".package.xml")) {
            for (const std::string& level : packageLevels(file))
                listed.emplace_back(name, level);
        } else if (endsWith(name, ".desc.xml")) {
            const fs::path base = file.parent_path() / name.substr(0, name.size() - 9);
            described.insert(base.filename().string());
            inputs[base] = {"level " + base.string(), sceneInput(base)};
        } else if (file.parent_path().filename() == "environments" && endsWith(name, ".xml")) {
            const fs::path base = file.parent_path() / name.substr(0, name.find('.'));
            const std::string bytes = sceneInput(base);
            if (bytes != "\n====\n\n====\n")
                inputs[base] = {"environment " + base.string(), bytes};
        }
    }
    std::vector<ShippedInput> list;
    // Wherever a package keeps its levels, each has a description.
    for (const auto& [package, level] : listed)
        if (!described.count(level))
            list.push_back({"level " + level + " of " + package, "", true});
    for (auto& [base, input] : inputs)
        list.push_back(input);
    return list;
}

std::vector<ShippedInput> filesEndingIn(const std::string& root, const std::vector<std::string>& ends)
{
    std::vector<ShippedInput> list;
    for (const fs::path& file : dataFiles(root)) {
        const std::string name = "/" + file.filename().string();
        if (std::any_of(ends.begin(), ends.end(), [&](const std::string& end) { return endsWith(name, end); }))
            list.push_back({file.string(), KRN::Test::readFile(file.string())});
    }
    return list;
}

} // namespace

std::vector<ShippedInput> shippedInputs(const std::string& root, const std::string& target)
{
    if (target == "scene")
        return sceneInputs(root);
    if (target == "uo")
        return filesEndingIn(root, {".sync.xml"});
    if (target == "options")
        return filesEndingIn(root, {".config.xml", "/config.xml"});
    return {};
}

std::vector<std::string> uncoveredInputs(const std::string& root, const std::string& target,
                                         const std::string& corpus)
{
    std::set<std::string> seeds;
    std::error_code ec;
    for (const fs::directory_entry& file : fs::directory_iterator(corpus, ec))
        seeds.insert(KRN::Test::readFile(file.path().string()));
    std::vector<std::string> uncovered;
    for (const ShippedInput& input : shippedInputs(root, target)) {
        if (input.missingFiles)
            uncovered.push_back(input.what + " has no description");
        else if (!seeds.count(input.bytes))
            uncovered.push_back(input.what + " is not in the corpus");
    }
    return uncovered;
}

} // namespace KRN::Fuzz::Test
