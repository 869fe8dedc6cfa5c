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

} // namespace KRN::StringUtils
