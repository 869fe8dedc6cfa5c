/*
 * Holds the lookup tables behind the property type ids: type names to ids, and ids to default
 * printf-style formats. Both tables are built on first use and then shared by reference. The small
 * predicates decide which ids are enums and which have a text form, and the text conversion relies
 * on them before it touches a value.
 */
#include "core/PropertyTypes.h"

namespace KRN {

// The transparent std::less<> lets find take a C string or string view without building a
// std::string.
const std::map<std::string, int32_t, std::less<>>& NameTypeMap()
{
    static const std::map<std::string, int32_t, std::less<>> names = {
        {"bool", PropertyType::Bool},         {"i8", PropertyType::I8},
        {"u8", PropertyType::U8},             {"i16", PropertyType::I16},
        {"u16", PropertyType::U16},           {"i32", PropertyType::I32},
        {"u32", PropertyType::U32},           {"f32", PropertyType::F32},
        {"f64", PropertyType::F64},           {"color4f", PropertyType::Color4f},
        {"V3f", PropertyType::V3f},           {"V2f", PropertyType::V2f},
        {"V4f", PropertyType::V4f},           {"M23f", PropertyType::M23f},
        {"M32f", PropertyType::M32f},         {"M33f", PropertyType::M33f},
        {"M44f", PropertyType::M44f},         {"V2bool", PropertyType::V2bool},
        {"V3bool", PropertyType::V3bool},     {"V4bool", PropertyType::V4bool},
        {"i64", PropertyType::I64},           {"u64", PropertyType::U64},
        {"V2fArray", PropertyType::V2fArray}, {"f32Array", PropertyType::F32Array},
    };
    return names;
}

const std::vector<PropertyTypeDescription>& TypeDefaultDescription()
{
    static const std::vector<PropertyTypeDescription> table = [] {
        // Ids not listed below keep an empty format, Angle (54) among them. The lambda indexes
        // without a check, so each listed id must be below Count.
        std::vector<PropertyTypeDescription> t(PropertyType::Count);
        auto set = [&t](std::initializer_list<int32_t> ids, const char* format) {
            for (int32_t id : ids)
                t[static_cast<size_t>(id)].format = format;
        };
        set({1, 17, 33, 34, 35, 39, 40, 48, 52, 53}, "%s");
        set({5}, "%c");
        // 64-bit values print in full: the writer widens the conversion.
        set({6, 8, 10, 30, 32, 37, 45}, "%i");
        set({7, 9, 11, 29, 31, 38, 44}, "%u");
        set({12, 18, 20, 23, 24, 25, 26, 27, 28, 46, 47}, "%.3f");
        set({13, 19, 21}, "%.6lf");
        set({15, 16}, "%.4f");
        set({36}, "%p");
        return t;
    }();
    return table;
}

const std::string& defaultFormat(int32_t typeId)
{
    // Negative ids and those from 81 up get "%s". An enum id inside the table, such as 60, gets
    // its empty entry instead.
    const auto& table = TypeDefaultDescription();
    if (typeId < 0 || typeId >= static_cast<int32_t>(table.size()))
        return table[PropertyType::Symbol].format;
    return table[static_cast<size_t>(typeId)].format;
}

// There is no upper bound: an id past the end of the format table still counts as an enum.
bool isEnumType(int32_t typeId) { return typeId >= PropertyType::EnumFirst; }

bool hasTextForm(int32_t typeId)
{
    // Testing the storage type covers shared representations: Color4f is judged as V4f, while
    // Callback and reserved ids become None.
    switch (storageTypeOf(typeId)) {
    case PropertyType::None:
    case PropertyType::M23f:
    case PropertyType::M32f:
    case PropertyType::M33f:
    case PropertyType::M44f:
    case PropertyType::Pointer:
        return false;
    default:
        return true;
    }
}

} // namespace KRN
