#include "graphics/ResourceFiles.h"

#include "platform/File.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/XmlUtils.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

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

FixedSymbol resolveFilename(const TiXmlElement* element, const char* primaryFolder, const char* fallbackFolder)
{
    const char* filename = element ? element->Attribute("filename") : nullptr;
    if (!filename)
        return FixedSymbol();
    return FixedSymbolize(resolve(primaryFolder, fallbackFolder, filename).c_str());
}

void appendNamedFile(TiXmlElement* parent, const char* kind, const char* name, const char* path,
                     const char* folder)
{
    if (!parent)
        return;
    TiXmlElement element(kind);
    element.SetAttribute("name", name ? name : "");
    element.SetAttribute("filename", relativeToFolder(path, folder));
    parent->InsertEndChild(element);
}

const char* relativeToFolder(const char* path, const char* folder)
{
    if (!path)
        return "";
    const int at = StringUtils::lastSubstringPosition(path, folder);
    return at < 0 ? path : path + at + std::strlen(folder);
}

bool loadDocument(TiXmlDocument& document, const char* path)
{
    const char* shipped = System::resourcePath().c_str();
    if (path && *shipped && StringUtils::startsWith(path, shipped))
        return XmlUtils::loadDocument(document, path, true);
    if (XmlUtils::loadDocumentFromSaveData(document, path, true))
        return true;
    if (path && File::exists(path))
        KRN_LOG("skipping malformed file '%s'", path);
    return false;
}

} // namespace KRN::ResourceFiles
