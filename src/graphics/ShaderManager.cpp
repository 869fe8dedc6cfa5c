/*
 * Carries a shader from an XML element to a registered GL program and back to XML. The definition
 * links the steps: attributes are read into one with full file paths, loading compiles from it and
 * registers the shader only once it is usable, and saving writes it out again with shortened
 * paths. Each shader holds its own copy, so saving does not need the element it was read from.
 */
#include "graphics/ShaderManager.h"

#include "core/PropertyTypes.h"
#include "graphics/ResourceFiles.h"
#include "utils/StringUtils.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace KRN {

ShaderManager::ShaderManager() { setDefaultResourceName(FixedSymbolize("defaultShader")); }

FixedSymbol ShaderManager::completeShaderPath(const char* fileName, const char* primaryFolder,
                                              const char* fallbackFolder)
{
    std::string path = ResourceFiles::resolve(primaryFolder, fallbackFolder, fileName);
    return path.empty() ? FixedSymbol() : FixedSymbolize(path.c_str());
}

// The caller owns the returned definition; load copies it and does not delete it. A null element
// gives a definition with its initial values, not null.
Shader::Def* ShaderManager::createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                             const char* fallbackFolder) const
{
    auto* def = new Shader::Def;
    if (!element)
        return def;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        // Whatever matches no fixed name becomes a parameter: u_scale="f32" is stored as u_scale
        // mapped to f32, its type name unchecked until load. The last test keeps the shader's own
        // name out of the parameters.
        if (!std::strcmp(name, "fragmentProgram"))
            def->fragmentProgram = completeShaderPath(value, primaryFolder, fallbackFolder);
        else if (!std::strcmp(name, "vertexProgram"))
            def->vertexProgram = completeShaderPath(value, primaryFolder, fallbackFolder);
        else if (!std::strcmp(name, "gshShader"))
            def->geometryProgram = completeShaderPath(value, primaryFolder, fallbackFolder);
        else if (!std::strcmp(name, "lib"))
            def->library = completeShaderPath(value, primaryFolder, fallbackFolder);
        else if (std::strcmp(name, "name") != 0)
            def->parameters[FixedSymbolize(name)] = FixedSymbolize(value);
    }
    return def;
}

Shader* ShaderManager::load(FixedSymbol name, const Shader::Def* def)
{
    if (!def)
        return nullptr;
    auto* shader = new Shader;
    shader->setName(name);
    shader->setDef(*def);
    // The return value speaks only of the library file, so usable() decides whether the shader is
    // kept.
    shader->loadFromFile(*def);
    if (!shader->usable()) {
        delete shader;
        return nullptr;
    }
    // Parameters follow linking because addParameter needs the uniform's location in the program.
    // An unknown type name is skipped here but stays in the definition, so it is still saved.
    const auto& types = NameTypeMap();
    for (const auto& [parameter, typeName] : def->parameters) {
        auto type = types.find(typeName.c_str());
        if (type != types.end())
            shader->addParameter(parameter, type->second);
    }
    return registerResource(name, shader);
}

void ShaderManager::saveToXml(TiXmlElement* parent, FixedSymbol scope) const
{
    if (!parent)
        return;
    for (const Shader* shader : resourcesOfScope(scope)) {
        const Shader::Def* def = shader->def();
        TiXmlElement element("shader");
        element.SetAttribute("name", shader->name().c_str());
        auto relative = [](FixedSymbol path) { return ResourceFiles::relativeToFolder(path.c_str(), "/shaders/"); };
        element.SetAttribute("vertexProgram", relative(def->vertexProgram));
        element.SetAttribute("fragmentProgram", relative(def->fragmentProgram));
        if (!def->geometryProgram.empty())
            element.SetAttribute("gshShader", relative(def->geometryProgram));
        if (!def->library.empty())
            element.SetAttribute("lib", relative(def->library));
        // By name text, so a saved file does not change from run to run.
        std::map<const char*, const char*, StringUtils::Comparitor> parameters;
        for (const auto& [parameter, typeName] : def->parameters)
            parameters[parameter.c_str()] = typeName.c_str();
        for (const auto& [parameter, typeName] : parameters)
            element.SetAttribute(parameter, typeName);
        // TinyXML inserts a copy, so the local element may go out of scope.
        parent->InsertEndChild(element);
    }
}

} // namespace KRN
