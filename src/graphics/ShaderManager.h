#pragma once

#include "base/Singleton.h"
#include "graphics/ResourceManager.h"
#include "graphics/Shader.h"

class TiXmlElement;

namespace KRN {

// The shaders by name, read from the "shader" elements of the resource files.
// A name that is not loaded yields "defaultShader". A shader whose programs
// do not compile or link is not loaded (its errors are in the log), so the
// default shader stands in for it.
class ShaderManager : public ResourceManager<Shader> {
public:
    ShaderManager();

    // A new definition from a "shader" element; the program files are looked
    // up in the primary folder first, then the fallback folder (both ending
    // in "shaders/"). Every attribute other than the named ones declares a
    // parameter: its name is the uniform, its value the type name.
    Shader::Def* createDefFromXml(const TiXmlElement* element, const char* primaryFolder,
                                  const char* fallbackFolder) const;
    // The primary folder followed by the file name when that file exists,
    // else the fallback folder followed by it. A name that would leave the
    // folder gives the empty name.
    static FixedSymbol completeShaderPath(const char* fileName, const char* primaryFolder,
                                          const char* fallbackFolder);

    Shader* load(FixedSymbol name, const Shader::Def* def) override;
    // A loaded shader keeps its program when it is requested again.
    void reconfigure(FixedSymbol, const Shader::Def*) override {}

    // One "shader" element per loaded shader of the scope, by name, with the
    // file names relative to their "shaders/" folder.
    void saveToXml(TiXmlElement* parent, FixedSymbol scope) const;
};

} // namespace KRN
