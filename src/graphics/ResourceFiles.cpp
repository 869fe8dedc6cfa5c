#include "graphics/ResourceFiles.h"

#include "graphics/MaterialManager.h"
#include "graphics/ShaderManager.h"
#include "graphics/TextureManager.h"
#include "platform/File.h"
#include "platform/Logger.h"
#include "utils/StringUtils.h"
#include "utils/XmlUtils.h"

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

const char* relativeToFolder(const char* path, const char* folder)
{
    if (!path)
        return "";
    const int at = StringUtils::lastSubstringPosition(path, folder);
    return at < 0 ? path : path + at + std::strlen(folder);
}

bool requestFromFile(const char* path, FixedSymbol scope, const char* packageBase, const char* resourceBase)
{
    TiXmlDocument document;
    if (!XmlUtils::loadDocument(document, path, false) || !document.RootElement())
        return false;
    const std::string package = packageBase ? packageBase : "", resource = resourceBase ? resourceBase : "";
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name") ? e->Attribute("name") : e->Attribute("filename");
        if (!name)
            continue;
        const FixedSymbol symbol = FixedSymbolize(name);
        if (!std::strcmp(e->Value(), "shader")) {
            ShaderManager* shaders = Singleton<ShaderManager>::instance();
            const std::string primary = package + "shaders/", fallback = resource + "shaders/";
            Shader::Def* def = shaders->createDefFromXml(e, primary.c_str(), fallback.c_str());
            if (def)
                def->scope = scope;
            shaders->requestResource(symbol, def);
        } else if (!std::strcmp(e->Value(), "material")) {
            MaterialManager* materials = Singleton<MaterialManager>::instance();
            Material::Def* def = materials->createDefFromXml(e);
            if (def)
                def->scope = scope;
            materials->requestResource(symbol, def);
        } else if (!std::strcmp(e->Value(), "texture")) {
            TextureManager* textures = Singleton<TextureManager>::instance();
            const std::string primary = package + "textures/", fallback = resource + "textures/";
            Texture::Def* def = textures->createDefFromXml(e, primary.c_str(), fallback.c_str());
            if (def)
                def->scope = scope;
            textures->requestResource(symbol, def);
        }
    }
    return true;
}

} // namespace KRN::ResourceFiles
