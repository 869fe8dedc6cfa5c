#include "graphics/ResourceFiles.h"

#include "platform/File.h"
#include "platform/Logger.h"
#include "utils/StringUtils.h"

#include <cstring>

namespace KRN::ResourceFiles {

bool staysInsideFolder(const char* fileName)
{
    if (!fileName || !*fileName || fileName[0] == '/' || std::strchr(fileName, '\\'))
        return false;
    for (const char* part = fileName; *part;) {
        const char* slash = std::strchr(part, '/');
        size_t length = slash ? size_t(slash - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (!slash)
            break;
        part = slash + 1;
    }
    return true;
}

std::string resolve(const char* primaryFolder, const char* fallbackFolder, const char* fileName)
{
    if (!staysInsideFolder(fileName)) {
        KRN_LOG("Resource file name %s leaves its folder; ignored", fileName ? fileName : "");
        return {};
    }
    std::string primary = std::string(primaryFolder ? primaryFolder : "") + fileName;
    if (File::exists(primary.c_str()))
        return primary;
    return std::string(fallbackFolder ? fallbackFolder : "") + fileName;
}

const char* relativeToFolder(const char* path, const char* folder)
{
    if (!path)
        return "";
    const int at = StringUtils::lastSubstringPosition(path, folder);
    return at < 0 ? path : path + at + std::strlen(folder);
}

} // namespace KRN::ResourceFiles
