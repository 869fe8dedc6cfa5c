/*
 * Implements what a property descriptor does without knowing the value's C++ type: its names, the
 * hints in its description, its text format and neutral versions of the virtual operations. The
 * hint getters scan the description again on each call through findHint, while visibility, sync
 * and the format are worked out once in the constructor. TypedProperty later hands that format to
 * the conversion from value to text.
 */
#include "core/Property.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace KRN {

namespace {

bool isIntegerType(int32_t typeId) { return typeId >= PropertyType::I8 && typeId <= PropertyType::U32; }

// The printf template a precision hint fills in, and the precision used
// without the hint; null for types whose format the hint does not touch.
const char* precisionTemplate(int32_t typeId, unsigned& fallback)
{
    switch (typeId) {
    case 6: case 8: case 10: case 30: case 32: case 37: case 45:
        // For integers the precision is a minimum digit count: 3 writes 7 as "007". At 0, printf
        // writes the value zero as no characters, so the fallback is 1.
        fallback = 1;
        return "%%.%ui";
    case 7: case 9: case 11: case 29: case 31: case 38: case 44:
        fallback = 1;
        return "%%.%uu";
    case 12: case 15: case 16: case 18: case 20: case 23: case 24: case 25: case 26: case 27: case 28: case 46:
    case 47: case 54:
        fallback = 3;
        return "%%.%uf";
    case 13: case 19: case 21:
        fallback = 3;
        return "%%.%ulf";
    default:
        return nullptr;
    }
}

// More digits than a double holds only pad the text.
constexpr float MaxPrecision = 64.0f;

} // namespace

PropertyBase::PropertyBase(int32_t typeId, const char* className, const char* name, const char* description,
                           bool saved)
    : m_typeId(typeId), m_name(FixedSymbolize(name)), m_className(FixedSymbolize(className)),
      m_description(description ? description : ""), m_saved(saved)
{
    std::string full = std::string(m_className.c_str()) + "." + m_name.c_str();
    m_fullName = FixedSymbolize(full.c_str());
    // Stays in force for types without a precision template; for the others buildFormat replaces
    // it below. The hint lookups need m_description, which the initialiser list has already set.
    m_format = defaultFormat(typeId);
    m_visible = getDescriptionValue("visible", true);
    m_sync = getDescriptionValue("sync", true);
    buildFormat();
}

PropertyBase::~PropertyBase() = default;

void PropertyBase::buildFormat()
{
    unsigned fallback = 0;
    const char* pattern = precisionTemplate(m_typeId, fallback);
    if (!pattern)
        return;
    float precision = getDescriptionValue("precision", static_cast<float>(fallback));
    // Rounded half away from zero; a negative count means none.
    float rounded = std::round(precision);
    // The sign is tested before the cast because converting a negative float to unsigned is
    // undefined. For a "%%.%uf" type, precision=2 gives "%.2f", 2.5 rounds to "%.3f", and 100 is
    // capped to "%.64f", which fits the 16 bytes.
    unsigned p = rounded <= 0.0f ? 0u : static_cast<unsigned>(std::fmin(rounded, MaxPrecision));
    char format[16];
    std::snprintf(format, sizeof format, pattern, p);
    m_format = format;
}

void PropertyBase::markReadOnly() { m_readOnly = true; }

// Kinds override what they support. A read-only property leaves setValue as it is here, so writing
// through it changes nothing. Since isDefault and compare answer false, a kind without them counts
// as changed, and as different even from itself.
void PropertyBase::call(void*) const {}
void PropertyBase::setValue(void*, const void*) const {}
void PropertyBase::getValue(void*, void*) const {}
void PropertyBase::transferValue(void*, void*) const {}
bool PropertyBase::isCallback() const { return false; }
void PropertyBase::defaultValue(void*) const {}
bool PropertyBase::isDefault(void*) const { return false; }
void PropertyBase::setToDefault(void*) const {}
bool PropertyBase::compare(void*, void*) const { return false; }
void PropertyBase::setString(void*, const char*) const {}

bool PropertyBase::getString(void*, std::string&) const
{
    return m_typeId == PropertyType::None || m_typeId == PropertyType::Callback;
}

bool PropertyBase::getString(void* object, char* buffer, size_t size) const
{
    std::string text;
    bool ok = getString(object, text);
    // Copied on failure too, so the buffer does not keep its earlier content.
    StringUtils::copyBounded(buffer, size, text);
    return ok;
}

std::string PropertyBase::toString(void* object) const
{
    std::string text;
    getString(object, text);
    return text;
}

bool PropertyBase::findHint(const char* key, char terminator, std::string& value) const
{
    const char* d = m_description.c_str();
    size_t keyLength = std::strlen(key);
    if (keyLength == 0)
        return false;
    bool quoted = false;
    for (size_t i = 0; d[i]; ++i) {
        if (d[i] == '\'') {
            quoted = !quoted;
            continue;
        }
        // With "min=0 max=15", the key "max" matches at index 6 and yields "15"; "xmax=15" does
        // not match, as its "max" follows no blank. The '=' check rejects longer keys that merely
        // begin with this one. The first match wins, and an empty value still counts as found, so
        // the caller's default is not used.
        bool itemStart = i == 0 || std::isspace(static_cast<unsigned char>(d[i - 1]));
        if (quoted || !itemStart || std::strncmp(d + i, key, keyLength) != 0 || d[i + keyLength] != '=')
            continue;
        const char* start = d + i + keyLength + 1;
        // Without this skip the search for the closing quote would stop at the opening one and
        // return an empty value.
        if (terminator == '\'' && *start == '\'')
            ++start;
        const char* end = std::strchr(start, terminator);
        value.assign(start, end ? end : start + std::strlen(start));
        return true;
    }
    return false;
}

float PropertyBase::getDescriptionValue(const char* key, float defaultValue) const
{
    std::string text;
    return findHint(key, ' ', text) ? StringUtils::to<float>(text.c_str()) : defaultValue;
}

bool PropertyBase::getDescriptionValue(const char* key, bool defaultValue) const
{
    std::string text;
    return findHint(key, ' ', text) ? StringUtils::to<bool>(text.c_str()) : defaultValue;
}

std::string PropertyBase::getDescriptionValue(const char* key, const char* defaultValue, char terminator) const
{
    std::string text;
    return findHint(key, terminator, text) ? text : std::string(defaultValue ? defaultValue : "");
}

float PropertyBase::getMin() const { return getDescriptionValue("min", -99999.0f); }
float PropertyBase::getMax() const { return getDescriptionValue("max", 99999.0f); }

float PropertyBase::getStep() const
{
    bool wholeSteps = isIntegerType(m_typeId) || m_typeId == PropertyType::Angle;
    return getDescriptionValue("step", wholeSteps ? 1.0f : 0.1f);
}

float PropertyBase::getPrecision() const
{
    // Returns the hint unrounded and uncapped, unlike buildFormat, and has its own fallback: an
    // integer without the hint reports 0 here, while its format uses 1.
    return getDescriptionValue("precision", isIntegerType(m_typeId) ? 0.0f : 3.0f);
}

std::string PropertyBase::hint() const { return getDescriptionValue("hint", "", '\''); }

} // namespace KRN
