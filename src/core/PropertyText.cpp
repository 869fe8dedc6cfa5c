#include "core/PropertyText.h"

#include "core/Enum.h"
#include "core/PropertyTypes.h"
#include "utils/StringUtils.h"

namespace KRN::StringUtils {

namespace {

// Angles convert in double and round to float once: converting in float
// rounds twice, and large angles then drift by a step on every save.
constexpr double DegToRad = 3.14159265358979323846 / 180.0;
constexpr double RadToDeg = 180.0 / 3.14159265358979323846;

template <typename T>
concept Readable = requires(T& value) { read("", ' ', value); };

} // namespace

void toType(void* target, int32_t typeId, const char* text)
{
    if (!target)
        return;
    if (isEnumType(typeId)) {
        // Labels are fixed names; an unknown label reads as 0.
        const Enum* e = Enum::get(typeId);
        uint64_t value = e ? e->getValue(FixedSymbolize(text)) : 0;
        *static_cast<uint32_t*>(target) = static_cast<uint32_t>(value);
        return;
    }
    if (typeId == PropertyType::Angle) {
        *static_cast<float*>(target) = static_cast<float>(readDouble(text) * DegToRad);
        return;
    }
    withStorageType(typeId, [&]<typename T>() {
        if constexpr (Readable<T>) // the others have no text form: the value stays
            read(text, ' ', *static_cast<T*>(target));
    });
}

bool fromType(std::string& out, const void* value, int32_t typeId, const char* format)
{
    if (typeId == PropertyType::None || typeId == PropertyType::Callback)
        return true;
    if (!value || !hasTextForm(typeId))
        return false;
    if (!format)
        format = defaultFormat(typeId).c_str();
    if (isEnumType(typeId)) {
        if (const Enum* e = Enum::get(typeId))
            out += e->getLabel(*static_cast<const uint32_t*>(value)).c_str();
        return true;
    }
    if (typeId == PropertyType::Angle) {
        writeFloating(out, double(*static_cast<const float*>(value)) * RadToDeg, format, "%.3f");
        return true;
    }
    withStorageType(typeId, [&]<typename T>() {
        if constexpr (Readable<T>)
            write(out, *static_cast<const T*>(value), format);
    });
    return true;
}

} // namespace KRN::StringUtils
