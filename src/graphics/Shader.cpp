/*
 * Builds a GL program from a vertex file, a fragment file and an optional library, and sends typed
 * values to its uniforms. loadFromFile reads the texts, compiles and links them, notes whether the
 * result is usable and looks up the fixed attribute and uniform locations. addParameter then asks
 * the linked program for a location, so it has to come after loadFromFile. Both stored parameters,
 * through configure, and direct setParameter calls end in the upload overload for their value
 * type.
 */
#include "graphics/Shader.h"

#include "core/PropertyText.h"
#include "platform/OpenGL/RenderTarget.h"
#include "platform/os/File.h"
#include "platform/os/Logger.h"
#include "utils/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <string>

// GL reports compile errors against the concatenation of a stage's sources:
// the vertex program followed by the library, or the fixed prefix followed by
// the fragment program. The info log is rewritten so every line names the
// file and the line inside it; the drivers' three usual shapes of a location
// ("0:12(3):", "ERROR: 0:12:", "0(12) :") are understood, anything else is
// passed on under the stage's first file.

namespace KRN {

namespace {

// ---- Parameters -----------------------------------------------------------

void upload(int32_t location, bool value) { RenderTarget::setUniform1i(location, value ? 1 : 0); }
void upload(int32_t location, int32_t value) { RenderTarget::setUniform1i(location, value); }
// Sent through the signed call, so values up to 2147483647 arrive unchanged.
void upload(int32_t location, uint32_t value) { RenderTarget::setUniform1i(location, int(value)); }
void upload(int32_t location, float value) { RenderTarget::setUniform1f(location, value); }
void upload(int32_t location, const V2f& v) { RenderTarget::setUniform2f(location, v.x, v.y); }
void upload(int32_t location, const V3f& v) { RenderTarget::setUniform3f(location, v.x, v.y, v.z); }
void upload(int32_t location, const V4f& v) { RenderTarget::setUniform4f(location, v.x, v.y, v.z, v.w); }
// The false means no transposing: GL takes the nine floats as columns, read in one run from the
// first element.
void upload(int32_t location, const M33f& m) { RenderTarget::setUniformMatrix3fv(location, 1, false, &m[0][0]); }
void upload(int32_t location, const M44f& m) { RenderTarget::setUniformMatrix4fv(location, 1, false, &m[0][0]); }
void upload(int32_t location, const std::vector<V2f>& v)
{
    // Taking the address of the first element needs one to exist, so an empty array sends nothing
    // and the uniform keeps its value. The count is in vectors: three V2f give 3, not 6.
    if (!v.empty())
        RenderTarget::setUniform2fv(location, int(v.size()), &v[0].x);
}
void upload(int32_t location, const std::vector<float>& v)
{
    if (!v.empty())
        RenderTarget::setUniform1fv(location, int(v.size()), v.data());
}

// A uniform's value together with its location. TypeId steers the conversion from and to text, T
// the choice of upload overload; the conversions get only the value's address and TypeId, so the
// two must describe the same type. createParameter is where they are paired.
template <int32_t TypeId, typename T>
class Parameter final : public Shader::ParameterBase {
public:
    explicit Parameter(const T& value) : ParameterBase(TypeId), m_value(value) {}

    ParameterBase* clone() const override
    {
        auto* copy = new Parameter(m_value);
        // The location is copied as well, so the clone fits the same program without a new lookup.
        copy->setLocation(location());
        return copy;
    }

    void setString(const char* text) override { StringUtils::toType(&m_value, TypeId, text ? text : ""); }

    void getString(char* buffer, size_t size) const override
    {
        if (!buffer || size == 0)
            return;
        // The bound is the smaller of the buffer's size and MaxTextLength + 1, so a larger buffer
        // does not get a longer text.
        StringUtils::copyBounded(buffer, std::min(size, MaxTextLength + 1), text());
    }

    std::string text() const override
    {
        std::string out;
        // A 4x4 matrix gives an empty text; the other types are converted.
        if constexpr (TypeId != PropertyType::M44f)
            StringUtils::fromType(out, &m_value, TypeId);
        return out;
    }

    // Neither argument is needed, since the location was stored beforehand. GL ignores an upload
    // to location -1, which is what a uniform the program does not use has.
    void configure(const Shader*, FixedSymbol) const override { upload(location(), m_value); }

protected:
    void* rawValue() override { return &m_value; }

private:
    T m_value;
};

// ---- Reading and reporting ------------------------------------------------

std::string readText(FixedSymbol path, bool* found)
{
    char* buffer = nullptr;
    int length = 0;
    *found = !path.empty() && File::load(path.c_str(), buffer, length);
    // Built from the length, so the text does not depend on a terminating zero. A file that cannot
    // be read gives an empty text, and found tells it apart from an empty file.
    std::string text = *found ? std::string(buffer, size_t(length)) : std::string();
    delete[] buffer;
    return text;
}

// One file of a stage's concatenated source and the GL line its first line has.
struct SourceFile {
    // Borrowed, not copied: in loadFromFile it points to the text of the definition's symbols,
    // which outlive the compile check.
    const char* path;
    int firstLine;
};

int countLines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// The file and the line inside it of a line of the concatenated source.
std::string locate(const std::vector<SourceFile>& files, int line)
{
    const SourceFile* file = &files.front();
    for (const SourceFile& f : files)
        if (line >= f.firstLine)
            file = &f;
    return std::string(file->path) + ":" + std::to_string(line - file->firstLine + 1);
}

std::string translateLogLine(const std::vector<SourceFile>& files, const std::string& line)
{
    int sourceString = 0, lineNumber = 0, column = 0, consumed = 0;
    const char* text = line.c_str();
    if (std::sscanf(text, "%d:%d(%d):%n", &sourceString, &lineNumber, &column, &consumed) == 3 && consumed > 0)
        return locate(files, lineNumber) + ":" + std::to_string(column) + ":" + (text + consumed);
    // The severity moves behind the location: "ERROR: 0:12: text" becomes the path followed by
    // ":12: ERROR: text".
    for (const char* kind : {"ERROR", "WARNING"}) {
        std::string pattern = std::string(kind) + ": %d:%d:%n";
        consumed = 0;
        if (std::sscanf(text, pattern.c_str(), &sourceString, &lineNumber, &consumed) == 2 && consumed > 0)
            return locate(files, lineNumber) + ": " + kind + ":" + (text + consumed);
    }
    // Cleared before another attempt, so that a value above zero can only come from the pattern
    // tried next.
    consumed = 0;
    if (std::sscanf(text, "%d(%d) :%n", &sourceString, &lineNumber, &consumed) == 2 && consumed > 0)
        return locate(files, lineNumber) + ":" + (text + consumed);
    return std::string(files.front().path) + ": " + line;
}

// Logs a stage that did not compile, each line of the driver's log with its
// file and line. True when it compiled.
bool checkCompiled(FixedSymbol shaderName, const char* stage, uint32_t shader, const std::vector<SourceFile>& files)
{
    std::string log;
    // A stage that compiled returns here, so its log, warnings included, is not written out.
    if (RenderTarget::shaderCompiled(shader, &log))
        return true;
    KRN_LOG("Shader %s: the %s program %s does not compile:", shaderName.c_str(), stage, files.front().path);
    for (const std::string& line : StringUtils::splitString(log.c_str(), "\n", false))
        KRN_LOG("%s", translateLogLine(files, line).c_str());
    return false;
}

} // namespace

Shader::~Shader() { releaseProgram(); }

void Shader::releaseProgram()
{
    // Zero stands for "no object". The handles are zeroed at the end, so a further call, such as
    // the destructor's after a reload, deletes nothing twice.
    if (m_program)
        RenderTarget::deleteShaderProgram(m_program);
    if (m_vertexShader)
        RenderTarget::deleteShader(m_vertexShader);
    if (m_fragmentShader)
        RenderTarget::deleteShader(m_fragmentShader);
    m_program = m_vertexShader = m_fragmentShader = 0;
}

bool Shader::loadFromFile(const Def& def)
{
    // Frees the program of an earlier load before its handles are overwritten below; they would be
    // lost otherwise.
    releaseProgram();
    bool vertexFound = false, fragmentFound = false, libraryFound = false;
    const std::string vertex = readText(def.vertexProgram, &vertexFound);
    const std::string fragment = readText(def.fragmentProgram, &fragmentFound);
    const std::string library = readText(def.library, &libraryFound);
    // A file that cannot be read is logged and the load goes on with an empty text, so one run
    // reports the problems of all the files.
    if (!vertexFound)
        KRN_LOG("Shader %s: cannot read the vertex program %s", name().c_str(), def.vertexProgram.c_str());
    if (!fragmentFound)
        KRN_LOG("Shader %s: cannot read the fragment program %s", name().c_str(), def.fragmentProgram.c_str());
    if (!def.library.empty() && !libraryFound)
        KRN_LOG("Shader %s: cannot read the library %s", name().c_str(), def.library.c_str());

    // The arrays point into the local strings above, which must stay unchanged until both stages
    // are compiled.
    const char* fragmentSources[2] = {FragmentPrefix, fragment.c_str()};
    const int fragmentLengths[2] = {int(FragmentPrefixLength), int(fragment.size())};
    m_fragmentShader = RenderTarget::loadFragmentShader(2, fragmentSources, fragmentLengths);

    const char* vertexSources[2] = {vertex.c_str(), library.c_str()};
    const int vertexLengths[2] = {int(vertex.size()), int(library.size())};
    // Without library text only the first source is passed on.
    m_vertexShader = RenderTarget::loadVertexShader(library.empty() ? 1 : 2, vertexSources, vertexLengths);

    std::vector<SourceFile> vertexFiles = {{def.vertexProgram.c_str(), 1}};
    // When the vertex text does not end in a line break, its last line and the library's first
    // share a GL line, and that line is reported as the library's.
    if (!library.empty())
        vertexFiles.push_back({def.library.c_str(), countLines(vertex) + 1});
    const bool vertexCompiled = checkCompiled(name(), "vertex", m_vertexShader, vertexFiles);
    const bool fragmentCompiled = checkCompiled(name(), "fragment", m_fragmentShader,
                                                {{def.fragmentProgram.c_str(), 1 + FragmentLineOffset}});

    // Linking is tried even after a failed compile, so a broken stage is followed by a link
    // message as well.
    m_program = RenderTarget::linkShaders(m_vertexShader, m_fragmentShader);
    const bool linked = RenderTarget::programLinked(m_program);
    if (!linked)
        KRN_LOG("Shader %s: %s and %s do not link", name().c_str(), def.vertexProgram.c_str(),
                def.fragmentProgram.c_str());
    m_usable = vertexCompiled && fragmentCompiled && linked;
    // The source is examined only for a usable program; for any other the flag is false.
    m_scalesByBlendColor = m_usable && scalesByBlendColor(fragment);

    // GL answers -1 for a name the linked program does not use, so a shader need not declare all
    // of these.
    m_positionLocation = RenderTarget::getAttribLocation(m_program, "a_position");
    m_texCoordLocation = RenderTarget::getAttribLocation(m_program, "a_texcoord");
    m_colorLocation = RenderTarget::getAttribLocation(m_program, "a_color");
    m_mvpMatrixLocation = RenderTarget::getUniformLocation(m_program, "u_mvpMtx");
    m_blendColorLocation = RenderTarget::getUniformLocation(m_program, "u_blendcolor");
    m_screenSizeLocation = RenderTarget::getUniformLocation(m_program, "u_screensize");
    m_idLocation = RenderTarget::getUniformLocation(m_program, "u_id");
    return libraryFound;
}

namespace {

std::string shaderWithoutComments(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos)
                break;
            // The line break stays, so the words on both sides of a comment remain apart.
            out += '\n';
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2);
            if (i == std::string::npos)
                break;
            ++i;
            out += ' ';
        } else {
            out += source[i];
        }
    }
    return out;
}

// The cast matters because isalnum is undefined for negative values, which bytes above 127 have
// where char is signed.
bool shaderIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The offsets of the word in the text, whole words only.
std::vector<size_t> shaderWordsAt(const std::string& text, const char* word)
{
    std::vector<size_t> at;
    const size_t length = std::strlen(word);
    for (size_t i = text.find(word); i != std::string::npos; i = text.find(word, i + 1)) {
        // A neighbouring identifier character on either side makes it part of a longer word:
        // "u_blendcolor2" does not count as "u_blendcolor".
        const bool before = i > 0 && shaderIdentifierChar(text[i - 1]);
        const bool after = i + length < text.size() && shaderIdentifierChar(text[i + length]);
        if (!before && !after)
            at.push_back(i);
    }
    return at;
}

std::string shaderTrimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// Tells from the text alone whether the output colour is a product whose last factor is
// u_blendcolor. "gl_FragColor = texture2D(t, uv) * u_blendcolor;" passes; a form the scan cannot
// follow gives false, so a false does not prove that the blend colour is unused.
bool Shader::scalesByBlendColor(const std::string& fragmentSource)
{
    const std::string source = shaderWithoutComments(fragmentSource);
    // A preprocessor line could redefine or switch off what the scan reads, and gl_FragData is a
    // second way to write the output; either ends the check.
    if (source.find('#') != std::string::npos || !shaderWordsAt(source, "gl_FragData").empty())
        return false;
    const std::vector<size_t> writes = shaderWordsAt(source, "gl_FragColor");
    // With a second mention, a read as much as a write, one assignment no longer decides the final
    // colour.
    if (writes.size() != 1)
        return false;
    size_t i = source.find_first_not_of(" \t\r\n", writes[0] + std::strlen("gl_FragColor"));
    // Only a plain assignment to the whole colour will do: "gl_FragColor.rgb =" and "gl_FragColor
    // *=" stop here, as does a comparison.
    if (i == std::string::npos || source[i] != '=' || source.compare(i, 2, "==") == 0)
        return false;
    // The factors at the top level of the right-hand side, up to its ';'.
    std::vector<std::string> factors(1);
    int depth = 0;
    for (++i; i < source.size(); ++i) {
        const char c = source[i];
        // Text inside parentheses is copied unexamined, so "(a + b) * u_blendcolor" splits into
        // the two factors "(a + b)" and "u_blendcolor".
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0)
                return false;
        } else if (depth == 0) {
            if (c == ';')
                break;
            if (c == '*') {
                factors.emplace_back();
                continue;
            }
            // Outside parentheses only names, numbers, dots and blanks may stand between the
            // stars. In "a + b * u_blendcolor" the blend colour scales just one term, and the plus
            // sign ends the check.
            if (!shaderIdentifierChar(c) && c != '.' && !std::isspace(static_cast<unsigned char>(c)))
                return false;
        }
        factors.back() += c;
    }
    // The loop ran off the end without finding the closing semicolon.
    if (i == source.size())
        return false;
    for (const std::string& factor : factors)
        if (shaderTrimmed(factor).empty())
            return false;
    // Only the last factor is compared, so "u_blendcolor * c" gives false although it is the same
    // product.
    return shaderTrimmed(factors.back()) == "u_blendcolor";
}

// Returns a new object that the caller must own, or null for a type without a case here.
Shader::ParameterBase* Shader::createParameter(int32_t typeId)
{
    switch (typeId) {
    case PropertyType::Bool: return new Parameter<PropertyType::Bool, bool>(false);
    case PropertyType::I32: return new Parameter<PropertyType::I32, int32_t>(0);
    case PropertyType::U32: return new Parameter<PropertyType::U32, uint32_t>(0);
    case PropertyType::F32: return new Parameter<PropertyType::F32, float>(0.0f);
    case PropertyType::Color4f: return new Parameter<PropertyType::Color4f, Color4f>(Color4f(1.0f));
    case PropertyType::V3f: return new Parameter<PropertyType::V3f, V3f>(V3f(1.0f));
    case PropertyType::V2f: return new Parameter<PropertyType::V2f, V2f>(V2f(1.0f));
    case PropertyType::V4f: return new Parameter<PropertyType::V4f, V4f>(V4f(1.0f));
    case PropertyType::M33f: return new Parameter<PropertyType::M33f, M33f>(M33f(1.0f));
    case PropertyType::M44f: return new Parameter<PropertyType::M44f, M44f>(M44f(1.0f));
    // Both array types start with one element, because upload skips an empty array.
    case PropertyType::V2fArray:
        return new Parameter<PropertyType::V2fArray, std::vector<V2f>>(std::vector<V2f>{V2f(0.0f)});
    case PropertyType::F32Array:
        return new Parameter<PropertyType::F32Array, std::vector<float>>(std::vector<float>{1.0f});
    default: return nullptr;
    }
}

void Shader::addParameter(FixedSymbol name, int32_t typeId)
{
    ParameterBase* parameter = createParameter(typeId);
    if (!parameter)
        return;
    // The location belongs to the program linked at this moment.
    parameter->setLocation(RenderTarget::getUniformLocation(m_program, name.c_str()));
    // The map owns the parameter. Adding a name again destroys the earlier one, so pointers
    // obtained from parameter() for that name end here.
    m_parameters[name].reset(parameter);
}

Shader::ParameterBase* Shader::parameter(FixedSymbol name) const
{
    auto it = m_parameters.find(name);
    return it == m_parameters.end() ? nullptr : it->second.get();
}

// These overloads go straight to GL and leave m_parameters alone, so a stored parameter with the
// same location sends its own value again at its next configure.
void Shader::setParameter(int32_t location, bool value) { upload(location, value); }
void Shader::setParameter(int32_t location, uint32_t value) { upload(location, value); }
void Shader::setParameter(int32_t location, int32_t value) { upload(location, value); }
void Shader::setParameter(int32_t location, float value) { upload(location, value); }
void Shader::setParameter(int32_t location, const V2f& value) { upload(location, value); }
void Shader::setParameter(int32_t location, const V3f& value) { upload(location, value); }
void Shader::setParameter(int32_t location, const V4f& value) { upload(location, value); }
// An empty list sends nothing, as in the upload it calls.
void Shader::setParameter(int32_t location, const std::vector<V2f>& value) { upload(location, value); }

} // namespace KRN
