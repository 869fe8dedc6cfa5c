#pragma once

#include "base/Symbol.h"
#include "core/PropertyTypes.h"
#include "graphics/Resource.h"
#include "math/Types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KRN {

// A GLSL 1.20 program made of a vertex program file (with an optional library
// file appended), a fragment program file behind a fixed prefix, and the
// typed, named parameters its definition declares. Materials copy the
// parameters, keep their own values and upload them before drawing.
class Shader : public Resource {
public:
    // What comes before every fragment program: desktop GLSL 1.20 with the
    // precision words of GLSL ES defined away. After the "#line" the next
    // line counts as line 2 (GLSL 1.20), so line n of the fragment file is
    // reported as line n + FragmentLineOffset.
    static constexpr char FragmentPrefix[] = "#version 120\n#define lowp\n#define mediump\n#define highp\n"
                                             "#define texture2DLodEXT texture2DLod\n#define precision\n"
                                             "#line 1 0\n#define PC_GLSL\n";
    static constexpr size_t FragmentPrefixLength = sizeof(FragmentPrefix) - 1;
    static_assert(FragmentPrefixLength == 137);
    static constexpr int FragmentLineOffset = 2;

    struct Def : ResourceDef {
        FixedSymbol vertexProgram;   // full paths
        FixedSymbol fragmentProgram;
        FixedSymbol geometryProgram; // "gshShader": kept and saved, never compiled
        FixedSymbol library;         // appended to the vertex program; empty when none
        // Parameter name to type name ("f32", "V2f", ...).
        std::map<FixedSymbol, FixedSymbol> parameters;
    };

    // One typed value for one uniform. The value is of the C++ type the
    // property type id stores (Color4f and V4f are both glm::vec4).
    class ParameterBase {
    public:
        static constexpr size_t MaxTextLength = 64;

        ParameterBase(int32_t typeId) : m_typeId(typeId) {}
        virtual ~ParameterBase() = default;
        // A copy with type, location and value.
        virtual ParameterBase* clone() const = 0;
        // Reads the value with the property text conversion of its type.
        virtual void setString(const char* text) = 0;
        // The value as text, at most MaxTextLength characters, in a buffer of
        // `size` bytes. A 4x4 matrix writes nothing.
        virtual void getString(char* buffer, size_t size) const = 0;
        // The same text whole, however long (an array's every element).
        virtual std::string text() const = 0;
        // Uploads the value to its location in the program in use.
        virtual void configure(const Shader* shader, FixedSymbol name) const = 0;

        int32_t typeId() const { return m_typeId; }
        int32_t location() const { return m_location; }
        void setLocation(int32_t location) { m_location = location; }

        // The value when it is stored as a T (checked by type id), else null.
        template <typename T>
        T* valueAs()
        {
            return storageTypeOf(m_typeId) == typeIdOf<T>() ? static_cast<T*>(rawValue()) : nullptr;
        }

    protected:
        virtual void* rawValue() = 0;

    private:
        int32_t m_typeId;
        int32_t m_location = -1;
    };

    using Parameters = std::map<FixedSymbol, std::unique_ptr<ParameterBase>>;

    Shader() = default;
    ~Shader() override;

    Def* def() const override { return m_def.get(); }
    void setDef(const Def& def) { m_def = std::make_unique<Def>(def); }

    // Reads the program files (a missing one reads as empty), compiles and
    // links, and looks up the built-in attribute and uniform locations.
    // Compile and link errors are logged with the file they come from and
    // the line inside it. Returns whether the library file could be read.
    bool loadFromFile(const Def& def);
    // True when both stages compiled and the program linked.
    bool usable() const { return m_usable; }
    // Whether every fragment's colour is a product whose last factor is the
    // blend colour: the program writes gl_FragColor once, as
    // "gl_FragColor = a * b * ... * u_blendcolor;" with no other operator
    // outside parentheses and no preprocessor lines. Under such a program a
    // face of blend alpha 0 has alpha 0 everywhere. Any other shape says no.
    static bool scalesByBlendColor(const std::string& fragmentSource);
    bool outputScaledByBlendColor() const { return m_scalesByBlendColor; }

    // Adds the parameter of that kind under the name with its default value
    // and its uniform's location; nothing for a type without a kind.
    void addParameter(FixedSymbol name, int32_t typeId);
    // A new parameter of that kind with its default value, or null.
    static ParameterBase* createParameter(int32_t typeId);
    const Parameters& parameters() const { return m_parameters; }
    ParameterBase* parameter(FixedSymbol name) const;

    // Uploads to a location of the program in use (render components' own uniforms).
    static void setParameter(int32_t location, bool value);
    static void setParameter(int32_t location, uint32_t value);
    static void setParameter(int32_t location, int32_t value);
    static void setParameter(int32_t location, float value);
    static void setParameter(int32_t location, const V2f& value);
    static void setParameter(int32_t location, const V3f& value);
    static void setParameter(int32_t location, const V4f& value);
    static void setParameter(int32_t location, const std::vector<V2f>& value);

    uint32_t program() const { return m_program; }
    uint32_t vertexShader() const { return m_vertexShader; }
    uint32_t fragmentShader() const { return m_fragmentShader; }

    int32_t positionLocation() const { return m_positionLocation; }
    int32_t texCoordLocation() const { return m_texCoordLocation; }
    int32_t colorLocation() const { return m_colorLocation; }
    int32_t mvpMatrixLocation() const { return m_mvpMatrixLocation; }
    int32_t blendColorLocation() const { return m_blendColorLocation; }
    int32_t screenSizeLocation() const { return m_screenSizeLocation; }
    int32_t idLocation() const { return m_idLocation; }

    // The vertex format of faces drawn with this shader.
    bool hasTexCoords() const { return m_texCoordLocation >= 0; }
    bool hasVertexColors() const { return m_colorLocation >= 0; }

private:
    void releaseProgram();

    uint32_t m_program = 0;
    uint32_t m_vertexShader = 0;
    uint32_t m_fragmentShader = 0;
    int32_t m_positionLocation = -1;
    int32_t m_texCoordLocation = -1;
    int32_t m_colorLocation = -1;
    int32_t m_mvpMatrixLocation = -1;
    int32_t m_blendColorLocation = -1;
    int32_t m_screenSizeLocation = -1;
    int32_t m_idLocation = -1;
    bool m_usable = false;
    bool m_scalesByBlendColor = false;
    Parameters m_parameters;
    std::unique_ptr<Def> m_def;
};

} // namespace KRN
