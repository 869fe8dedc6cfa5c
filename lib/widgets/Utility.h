#pragma once

#include "widgets/Structures.h"

#include <vector>

namespace Widgets::Utility {

// printf-style into 4096 wide characters; a longer result is cut there.
UnicodeString Format(const wchar_t* format, ...);

// Each character narrowed through the current locale; one without a narrow
// form becomes a blank.
String UnicodeToString(const UnicodeString& text);

namespace Strings {

// Appends the pieces of text between the separators to out, always the last
// one too (so an empty text gives one empty piece). With leave, each piece
// after the first starts with the separator before it.
void Split(const String& text, const String& separator, std::vector<String>& out, bool leave = false);

namespace To {
int Int(const String& text);
float Float(const String& text);
// By the first byte: empty, 0, F, f, N, n are false, anything else true.
bool Bool(const String& text);
// count values separated by single blanks into out; with another number of
// pieces nothing is written and the answer is false.
bool Floats(const String& text, float* out, int count);
} // namespace To

} // namespace Strings

} // namespace Widgets::Utility
