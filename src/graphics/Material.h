#pragma once

#include "base/Symbol.h"
#include "graphics/Resource.h"
#include "graphics/Shader.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"
#include "platform/OpenGL/RenderTarget.h"

#include <map>
#include <memory>
#include <string>

namespace KRN {

// Everything about a draw that is not geometry or texture: the shader with
// the material's own values for its parameters, and the fixed GL state the
// render target sets when the material is bound (blending, texture scale,
// wrap mode, line width: the MaterialState part). Each material holds a small
// id from the material manager's pool, the id the render mask carries.
class Material : public Resource, public PooledObject, public RenderTarget::MaterialState {
public:
    struct Def : ResourceDef {
        FixedSymbol shader;
        // Parameter name to value text, one per extra attribute of the element.
        std::map<FixedSymbol, std::string> parameters;
        bool enableBlending = true;
        uint32_t srcBlendFactor = 770; // "src alpha"
        uint32_t dstBlendFactor = 771; // "1 - src alpha"
        V2f textureScale{1.0f, 1.0f};
        uint32_t wrapMode = 0x2900; // "clamp"
        float pointSize = 1.0f;     // carried, no effect on drawing
        float lineWidth = 1.0f;
        bool rtt = false; // render-to-texture blending
    };

    static constexpr int32_t BlendFactorEnum = 63;
    static constexpr int32_t WrapModeEnum = 62;

    // The defaults the writer compares against.
    static const Def _defaultDef;

    using Parameters = std::map<FixedSymbol, std::unique_ptr<Shader::ParameterBase>>;

    Material() = default;
    // A copy for a renderer of its own: the same shader bound by name (so the
    // parameters start at the shader's values, not the source's), the same
    // fixed state and a copy of the definition. Not registered yet.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    ~Material() override;

    Def* def() const override { return m_def.get(); }

    // Registers the "Material" and "Material::Def" properties (start-up
    // routine; harmless to run again).
    static void preMain();

    // Applies a definition to a new material: fixed state, shader, parameter
    // values; keeps a copy of the definition.
    void fromDef(const Def* def);

    // Binds the named shader ("defaultShader" when it is not loaded) and adds
    // a copy of each of its parameters the material does not have yet. A
    // parameter both shaders have keeps its value but follows the new
    // program's uniform; one the new shader lacks stops uploading.
    void setShaderName(FixedSymbol name);
    FixedSymbol shaderName() const;
    Shader* shader() const { return m_shader; }

    // Fills "time" and "dt" from the application's clocks and "u_screensize"
    // with the camera's screen size in pixels, then hands every parameter to
    // the program in use. The renderer calls it right after binding the
    // material, with the size of the camera it draws.
    void activateShaderParameters(V2f screenSize) const;

    const Parameters& parameters() const { return m_parameters; }
    Shader::ParameterBase* parameter(FixedSymbol name) const;
    // The named parameter's value when it is stored as a T; null for an
    // unknown name or another type.
    template <typename T>
    T* parameterValue(const char* name) const
    {
        Shader::ParameterBase* p = parameter(FindFixedSymbol(name));
        return p ? p->valueAs<T>() : nullptr;
    }
    // Writes it there; nothing happens for an unknown name or another type.
    template <typename T>
    void setParameterValue(const char* name, const T& value) const
    {
        if (T* stored = parameterValue<T>(name))
            *stored = value;
    }

    // The id in the material manager's pool (the render mask's material key).
    uint16_t id() const { return handle.index(); }

    float pointSize = 1.0f;

private:
    void linkAutomaticParameters();

    Parameters m_parameters;
    Shader* m_shader = nullptr;
    Shader::ParameterBase* m_timeLink = nullptr;
    Shader::ParameterBase* m_dtLink = nullptr;
    Shader::ParameterBase* m_screenSizeLink = nullptr;
    std::unique_ptr<Def> m_def;
};

} // namespace KRN
