/*
 * Builds a material in two layers: fixed drawing values copied from a definition, and its own set
 * of parameter values cloned from the shader. Binding a shader reconciles that set with the new
 * program, then refreshes three shortcut pointers into it. At draw time those shortcuts receive
 * clock and screen values before the whole set is handed to the shader. The set owns what the
 * shortcuts point at, so they must be looked up again whenever a parameter is replaced.
 */
#include "graphics/Material.h"

#include "base/Initializer.h"
#include "core/GameClock.h"
#include "core/PropertyManager.h"
#include "core/PropertyRegistrar.h"
#include "graphics/ShaderManager.h"

namespace KRN {

namespace {

// The initialiser runs for its side effect during static initialisation: it queues preMain as a
// start-up hook.
const bool g_MaterialHooked = [] {
    Initializer::AddStartupHook(&Material::preMain);
    return true;
}();

} // namespace

const Material::Def Material::_defaultDef{};

void Material::preMain()
{
    // One property of the definition stands for the whole set, so a second run registers nothing
    // twice.
    if (Singleton<PropertyManager>::instance()->get("Material::Def", "shader"))
        return;
    PropertyRegistrar<Material, Def> p("Material");
    // The shader goes through its setter because a change must also rebind the parameters; the
    // others are plain fields.
    p.accessor("shader", &Material::shaderName, &Material::setShaderName, &Def::shader);
    p.field<BlendFactorEnum>("srcBlendFactor", &Material::srcBlendFactor, &Def::srcBlendFactor);
    p.field<BlendFactorEnum>("dstBlendFactor", &Material::dstBlendFactor, &Def::dstBlendFactor);
    p.field("enableBlending", &Material::enableBlending, &Def::enableBlending);
    p.field("textureScale", &Material::textureScale, &Def::textureScale);
    p.field<WrapModeEnum>("wrapMode", &Material::wrapMode, &Def::wrapMode);
    p.field("lineWidth", &Material::lineWidth, &Def::lineWidth);
    p.field("rtt", &Material::rtt, &Def::rtt);
}

Material::Material(const Material& other)
    : Resource(), PooledObject(), RenderTarget::MaterialState(other), pointSize(other.pointSize),
      m_def(other.m_def ? std::make_unique<Def>(*other.m_def) : nullptr)
{
    setShaderName(other.shaderName());
}

Material::~Material() = default;

void Material::fromDef(const Def* def)
{
    if (!def)
        return;
    enableBlending = def->enableBlending;
    srcBlendFactor = def->srcBlendFactor;
    dstBlendFactor = def->dstBlendFactor;
    textureScale = def->textureScale;
    wrapMode = def->wrapMode;
    pointSize = def->pointSize;
    lineWidth = def->lineWidth;
    rtt = def->rtt;

    m_timeLink = m_dtLink = m_screenSizeLink = nullptr;
    // Must precede the loop below: on a new material, parameter() finds nothing until the shader's
    // set has been cloned in.
    setShaderName(def->shader);
    // Values for parameters the shader does not have stay in the definition
    // and are written back unchanged.
    for (const auto& [name, text] : def->parameters)
        if (Shader::ParameterBase* p = parameter(name))
            p->setString(text.c_str());
    m_def = std::make_unique<Def>(*def);
}

void Material::setShaderName(FixedSymbol name)
{
    m_shader = Singleton<ShaderManager>::instance()->get(name);
    // What the material kept from an earlier shader follows the new program:
    // uploading to the old location would set whatever uniform sits there now.
    for (auto& [parameterName, own] : m_parameters) {
        // With the same type on both sides the value stays and just the location moves. A
        // different type is replaced by a clone holding the shader's value. A parameter the shader
        // lacks gets location -1, which OpenGL ignores in uniform uploads.
        Shader::ParameterBase* theirs = m_shader ? m_shader->parameter(parameterName) : nullptr;
        if (theirs && theirs->typeId() != own->typeId())
            own.reset(theirs->clone());
        else
            own->setLocation(theirs ? theirs->location() : -1);
    }
    if (m_shader)
        for (const auto& [parameterName, parameter] : m_shader->parameters())
            if (!m_parameters.count(parameterName))
                m_parameters[parameterName].reset(parameter->clone());
    linkAutomaticParameters();
}

FixedSymbol Material::shaderName() const { return m_shader ? m_shader->name() : FixedSymbol(); }

void Material::linkAutomaticParameters()
{
    // Looked up each time: fixed names do not outlive an engine shut-down.
    m_timeLink = parameter(FixedSymbolize("time"));
    m_dtLink = parameter(FixedSymbolize("dt"));
    m_screenSizeLink = parameter(FixedSymbolize("u_screensize"));
}

Shader::ParameterBase* Material::parameter(FixedSymbol name) const
{
    auto it = m_parameters.find(name);
    return it == m_parameters.end() ? nullptr : it->second.get();
}

void Material::activateShaderParameters(V2f screenSize) const
{
    const GameClock* application = the<GameClock>();
    // valueAs gives null when the shader declares the name with another type; the parameter then
    // keeps the value it had.
    if (m_timeLink)
        if (float* time = m_timeLink->valueAs<float>())
            *time = application->currentTime();
    if (m_dtLink)
        if (float* dt = m_dtLink->valueAs<float>())
            *dt = float(application->dt());
    if (m_screenSizeLink)
        if (V2f* size = m_screenSizeLink->valueAs<V2f>())
            *size = screenSize;
    for (const auto& [name, parameter] : m_parameters)
        parameter->configure(m_shader, name);
}

} // namespace KRN
