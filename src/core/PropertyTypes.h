#pragma once

#include "base/Symbol.h"
#include "math/Types.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace KRN {

// Value type ids of properties. The id picks the value's representation, its
// text form and its default format; ids not listed are reserved and carry no
// property. Ids from EnumFirst up name enums of the Enum registry.
namespace PropertyType {
enum Id : int32_t {
    None = 0,
    Bool = 1,
    Char = 5, // reserved
    I8 = 6,
    U8 = 7,
    I16 = 8,
    U16 = 9,
    I32 = 10,
    U32 = 11,
    F32 = 12,
    F64 = 13,
    Vec3f = 15, // a second 3-float vector id; same text as V3f
    Color4f = 16,
    String = 17,
    V3f = 20,
    V2f = 23,
    V4f = 24,
    M23f = 25,
    M32f = 26,
    M33f = 27,
    M44f = 28,
    V2u = 29,
    V2i = 30,
    V3u = 31,
    V3i = 32,
    V2bool = 33,
    V3bool = 34,
    V4bool = 35,
    Pointer = 36,
    I64 = 37,
    U64 = 38,
    Symbol = 39,
    FixedSymbol = 40,
    SymbolArray = 41,
    FixedSymbolArray = 42,
    Callback = 43,
    U8Array = 44,
    I32Array = 45,
    V2fArray = 46,
    F32Array = 47,
    Name = 48,     // a Symbol holding a name
    Path = 49,     // a Symbol holding a property or node path
    Material = 52, // a Symbol holding a material name
    Sound = 53,    // a Symbol holding a sound name
    Angle = 54,    // radians in memory, degrees in text
    EnumFirst = 55,
    Count = 81, // entries of the default description table
};
} // namespace PropertyType

// The default format text of one value type.
struct PropertyTypeDescription {
    std::string format;
};

// Type name ("f32", "V2f", ...) to type id, as used by shader descriptions.
const std::map<std::string, int32_t, std::less<>>& NameTypeMap();
// PropertyType::Count entries indexed by type id; empty where a type has no format.
const std::vector<PropertyTypeDescription>& TypeDefaultDescription();
// The default format of a type id; ids beyond the table take the Symbol entry's.
const std::string& defaultFormat(int32_t typeId);

bool isEnumType(int32_t typeId);
// True when the type id has a text form (StringUtils::toType / fromType).
bool hasTextForm(int32_t typeId);

// The natural type id of a C++ value type, or None when the type needs an
// explicit id (enums) or has none. Ids that share a representation with
// another (Color4f, Angle, Name, ...) are passed explicitly at registration.
template <typename T>
constexpr int32_t typeIdOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return PropertyType::Bool;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 1)
        return std::is_signed_v<U> ? PropertyType::I8 : PropertyType::U8;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 2)
        return std::is_signed_v<U> ? PropertyType::I16 : PropertyType::U16;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 4)
        return std::is_signed_v<U> ? PropertyType::I32 : PropertyType::U32;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 8)
        return std::is_signed_v<U> ? PropertyType::I64 : PropertyType::U64;
    else if constexpr (std::is_same_v<U, float>)
        return PropertyType::F32;
    else if constexpr (std::is_same_v<U, double>)
        return PropertyType::F64;
    else if constexpr (std::is_same_v<U, std::string>)
        return PropertyType::String;
    else if constexpr (std::is_same_v<U, KRN::V2f>)
        return PropertyType::V2f;
    else if constexpr (std::is_same_v<U, KRN::V3f>)
        return PropertyType::V3f;
    else if constexpr (std::is_same_v<U, KRN::V4f>)
        return PropertyType::V4f;
    else if constexpr (std::is_same_v<U, KRN::M23f>)
        return PropertyType::M23f;
    else if constexpr (std::is_same_v<U, KRN::M32f>)
        return PropertyType::M32f;
    else if constexpr (std::is_same_v<U, KRN::M33f>)
        return PropertyType::M33f;
    else if constexpr (std::is_same_v<U, KRN::M44f>)
        return PropertyType::M44f;
    else if constexpr (std::is_same_v<U, KRN::V2u>)
        return PropertyType::V2u;
    else if constexpr (std::is_same_v<U, KRN::V2i>)
        return PropertyType::V2i;
    else if constexpr (std::is_same_v<U, KRN::V3u>)
        return PropertyType::V3u;
    else if constexpr (std::is_same_v<U, KRN::V3i>)
        return PropertyType::V3i;
    else if constexpr (std::is_same_v<U, KRN::V2bool>)
        return PropertyType::V2bool;
    else if constexpr (std::is_same_v<U, KRN::V3bool>)
        return PropertyType::V3bool;
    else if constexpr (std::is_same_v<U, KRN::V4bool>)
        return PropertyType::V4bool;
    else if constexpr (std::is_pointer_v<U>)
        return PropertyType::Pointer;
    else if constexpr (std::is_same_v<U, KRN::FixedSymbol>)
        return PropertyType::FixedSymbol;
    else if constexpr (std::is_same_v<U, KRN::Symbol>)
        return PropertyType::Symbol;
    else if constexpr (std::is_same_v<U, std::vector<KRN::Symbol>>)
        return PropertyType::SymbolArray;
    else if constexpr (std::is_same_v<U, std::vector<KRN::FixedSymbol>>)
        return PropertyType::FixedSymbolArray;
    else if constexpr (std::is_same_v<U, std::vector<uint8_t>>)
        return PropertyType::U8Array;
    else if constexpr (std::is_same_v<U, std::vector<int32_t>>)
        return PropertyType::I32Array;
    else if constexpr (std::is_same_v<U, std::vector<KRN::V2f>>)
        return PropertyType::V2fArray;
    else if constexpr (std::is_same_v<U, std::vector<float>>)
        return PropertyType::F32Array;
    else
        return PropertyType::None;
}

// The type id whose representation a type id uses (Color4f is a V4f, a Name
// is a Symbol, an Angle is an f32); enums give EnumFirst, reserved ids None.
constexpr int32_t storageTypeOf(int32_t typeId)
{
    switch (typeId) {
    case PropertyType::Bool:
    case PropertyType::I8:
    case PropertyType::U8:
    case PropertyType::I16:
    case PropertyType::U16:
    case PropertyType::I32:
    case PropertyType::U32:
    case PropertyType::F32:
    case PropertyType::F64:
    case PropertyType::String:
    case PropertyType::V3f:
    case PropertyType::V2f:
    case PropertyType::V4f:
    case PropertyType::M23f:
    case PropertyType::M32f:
    case PropertyType::M33f:
    case PropertyType::M44f:
    case PropertyType::V2u:
    case PropertyType::V2i:
    case PropertyType::V3u:
    case PropertyType::V3i:
    case PropertyType::V2bool:
    case PropertyType::V3bool:
    case PropertyType::V4bool:
    case PropertyType::Pointer:
    case PropertyType::I64:
    case PropertyType::U64:
    case PropertyType::Symbol:
    case PropertyType::FixedSymbol:
    case PropertyType::SymbolArray:
    case PropertyType::FixedSymbolArray:
    case PropertyType::U8Array:
    case PropertyType::I32Array:
    case PropertyType::V2fArray:
    case PropertyType::F32Array:
        return typeId;
    case PropertyType::Vec3f:
        return PropertyType::V3f;
    case PropertyType::Color4f:
        return PropertyType::V4f;
    case PropertyType::Name:
    case PropertyType::Path:
    case PropertyType::Material:
    case PropertyType::Sound:
        return PropertyType::Symbol;
    case PropertyType::Angle:
        return PropertyType::F32;
    default:
        return typeId >= PropertyType::EnumFirst ? int32_t(PropertyType::EnumFirst) : int32_t(PropertyType::None);
    }
}

// True when values of T may be stored under the type id: the property's
// value operations then copy exactly a T. Enums take any 32-bit integer or enum.
template <typename T>
constexpr bool typeFits(int32_t typeId)
{
    int32_t storage = storageTypeOf(typeId);
    if (storage == PropertyType::EnumFirst)
        return sizeof(T) == 4 && (std::is_integral_v<T> || std::is_enum_v<T>) && !std::is_same_v<T, bool>;
    return storage != PropertyType::None && storage == typeIdOf<T>();
}

// Calls `f.template operator()<T>()` with the C++ type a type id stores
// (uint32_t for enums); false, without a call, for ids without a representation.
template <class F>
bool withStorageType(int32_t typeId, F&& f)
{
    switch (storageTypeOf(typeId)) {
    case PropertyType::Bool: f.template operator()<bool>(); break;
    case PropertyType::I8: f.template operator()<int8_t>(); break;
    case PropertyType::U8: f.template operator()<uint8_t>(); break;
    case PropertyType::I16: f.template operator()<int16_t>(); break;
    case PropertyType::U16: f.template operator()<uint16_t>(); break;
    case PropertyType::I32: f.template operator()<int32_t>(); break;
    case PropertyType::U32: f.template operator()<uint32_t>(); break;
    case PropertyType::I64: f.template operator()<int64_t>(); break;
    case PropertyType::U64: f.template operator()<uint64_t>(); break;
    case PropertyType::F32: f.template operator()<float>(); break;
    case PropertyType::F64: f.template operator()<double>(); break;
    case PropertyType::String: f.template operator()<std::string>(); break;
    case PropertyType::V2f: f.template operator()<KRN::V2f>(); break;
    case PropertyType::V3f: f.template operator()<KRN::V3f>(); break;
    case PropertyType::V4f: f.template operator()<KRN::V4f>(); break;
    case PropertyType::M23f: f.template operator()<KRN::M23f>(); break;
    case PropertyType::M32f: f.template operator()<KRN::M32f>(); break;
    case PropertyType::M33f: f.template operator()<KRN::M33f>(); break;
    case PropertyType::M44f: f.template operator()<KRN::M44f>(); break;
    case PropertyType::V2u: f.template operator()<KRN::V2u>(); break;
    case PropertyType::V2i: f.template operator()<KRN::V2i>(); break;
    case PropertyType::V3u: f.template operator()<KRN::V3u>(); break;
    case PropertyType::V3i: f.template operator()<KRN::V3i>(); break;
    case PropertyType::V2bool: f.template operator()<KRN::V2bool>(); break;
    case PropertyType::V3bool: f.template operator()<KRN::V3bool>(); break;
    case PropertyType::V4bool: f.template operator()<KRN::V4bool>(); break;
    case PropertyType::Pointer: f.template operator()<void*>(); break;
    case PropertyType::Symbol: f.template operator()<KRN::Symbol>(); break;
    case PropertyType::FixedSymbol: f.template operator()<KRN::FixedSymbol>(); break;
    case PropertyType::SymbolArray: f.template operator()<std::vector<KRN::Symbol>>(); break;
    case PropertyType::FixedSymbolArray: f.template operator()<std::vector<KRN::FixedSymbol>>(); break;
    case PropertyType::U8Array: f.template operator()<std::vector<uint8_t>>(); break;
    case PropertyType::I32Array: f.template operator()<std::vector<int32_t>>(); break;
    case PropertyType::V2fArray: f.template operator()<std::vector<KRN::V2f>>(); break;
    case PropertyType::F32Array: f.template operator()<std::vector<float>>(); break;
    case PropertyType::EnumFirst: f.template operator()<uint32_t>(); break;
    default: return false;
    }
    return true;
}

} // namespace KRN
