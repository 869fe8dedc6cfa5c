#pragma once

#include <cstdint>
#include <string>

namespace KRN::StringUtils {

// A value's text by its property type id (core/PropertyTypes.h): the value
// types' text forms of StringUtils, angles in degrees and enum labels.

// Reads the text into the value of the type id at `target` (types without a
// text form leave it unchanged). Enum labels are looked up in the Enum registry.
void toType(void* target, int32_t typeId, const char* text);
// Appends the text of the value of the type id at `value`; false (nothing
// written) for types without a text form. A null format takes the type's default.
bool fromType(std::string& out, const void* value, int32_t typeId, const char* format = nullptr);

// Why the text is no value of the type id, or empty when it is one. toType
// reads anything (a missing number as 0, a word as 0): this is the stricter
// reading for text a person typed. A number is whole in its words and finite
// in its type (a whole type's within its range, without a fraction); a vector
// has exactly its count of blank-separated numbers; a list holds such pieces
// between commas (a comma at the very end adds none); a boolean is "true" or
// "false", an enum one of its labels as written, a name or a path one that
// NameUtils calls valid. Strings and symbols take any text.
std::string unreadable(int32_t typeId, const char* text);

} // namespace KRN::StringUtils
