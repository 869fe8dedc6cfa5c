/*
 * Turns resource XML into requests for the managers and file names into paths. requestFromFile
 * walks the children of the root element, lets the manager of the matching kind build a definition
 * and hands it back to that manager with the scope set. On the path side, resolveFilename calls
 * resolve, which refuses what staysInsideFolder rejects; appendNamedFile goes the other way and
 * saves the path relativeToFolder has shortened. loadDocument and requestFromFile both pick the
 * XML reader by whether the path begins with the application's resource path.
 */
#include "graphics/ResourceFiles.h"

#include "graphics/FontManager.h"
#include "graphics/MaterialManager.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureAtlasManager.h"
#include "graphics/TextureManager.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "platform/os/System.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

#include <tinyxml.h>

#include <cstring>

namespace KRN::ResourceFiles {

bool staysInsideFolder(const char* fileName)
{
    if (!fileName || !*fileName || fileName[0] == '/' || std::strchr(fileName, '\\'))
        return false;
    // Checks the name part by part, so only a part that is exactly ".." is refused: "ui/../a.png"
    // fails at its second part, while "..a/b.png" passes.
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
    // Only the primary path is tested, so a file missing from both folders comes back as the
    // fallback path and shows up when it is loaded.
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
    // The last occurrence counts: "data/textures/ui/a.png" with "/textures/" is found at 4, and 4
    // + 10 leaves "ui/a.png". The result points into path, so it lives no longer than path does.
    const int at = StringUtils::lastSubstringPosition(path, folder);
    return at < 0 ? path : path + at + std::strlen(folder);
}

namespace {

// Requests the definition (null: nothing) with the scope it came from.
template <typename Manager, typename Def>
void request(Manager* manager, Def* def, FixedSymbol name, FixedSymbol scope)
{
    // The scope is written before the hand-over, because requestResource takes ownership of the
    // definition.
    if (def)
        def->scope = scope;
    manager->requestResource(name, def);
}

// The same for a kind whose files live in its folder below both bases.
template <typename Manager>
void requestFromFolders(Manager* manager, const TiXmlElement* element, const std::string& packageBase,
                        const std::string& resourceBase, const char* folder, FixedSymbol name, FixedSymbol scope)
{
    const std::string primary = packageBase + folder, fallback = resourceBase + folder;
    request(manager, manager->createDefFromXml(element, primary.c_str(), fallback.c_str()), name, scope);
}

} // namespace

bool requestFromFile(const char* path, FixedSymbol scope, const char* packageBase, const char* resourceBase)
{
    TiXmlDocument document;
    // Shipped data must be well-formed; a package's file is outside input
    // and a malformed one is logged and skipped.
    const char* shipped = System::resourcePath().c_str();
    // An empty resource path is a prefix of any path, so it is ruled out first; otherwise outside
    // files would count as shipped.
    const bool ownData = path && *shipped && StringUtils::startsWith(path, shipped);
    const bool read = ownData ? XmlUtils::loadDocument(document, path, false)
                              : XmlUtils::loadDocumentFromSaveData(document, path, false);
    if (!read || !document.RootElement()) {
        // A missing file stays silent here; the message is for a file that exists but gave no root
        // element.
        if (!ownData && path && File::exists(path))
            KRN_LOG("skipping malformed file '%s'", path);
        return false;
    }
    const std::string package = packageBase ? packageBase : "", resource = resourceBase ? resourceBase : "";
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // The "filename" attribute stands in for a missing "name", so a texture with only the
        // filename "ui/a.png" is requested as "ui/a.png". An element with neither is skipped.
        const char* name = e->Attribute("name") ? e->Attribute("name") : e->Attribute("filename");
        if (!name)
            continue;
        const FixedSymbol symbol = FixedSymbolize(name);
        // The tag picks the manager, and other tags fall through without a request. A material
        // definition is built from the element alone, so it needs no folders.
        if (!std::strcmp(e->Value(), "shader"))
            requestFromFolders(the<ShaderManager>(), e, package, resource, "shaders/", symbol, scope);
        else if (!std::strcmp(e->Value(), "material"))
            request(the<MaterialManager>(), the<MaterialManager>()->createDefFromXml(e), symbol, scope);
        else if (!std::strcmp(e->Value(), "texture"))
            requestFromFolders(the<TextureManager>(), e, package, resource, "textures/", symbol, scope);
        else if (!std::strcmp(e->Value(), "atlas"))
            requestFromFolders(the<TextureAtlasManager>(), e, package, resource, "atlases/", symbol, scope);
        else if (!std::strcmp(e->Value(), "font"))
            requestFromFolders(the<FontManager>(), e, package, resource, "fonts/", symbol, scope);
    }
    // True means the file was read, even when none of its elements led to a request.
    return true;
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
