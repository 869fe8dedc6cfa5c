#pragma once

// Debug hooks of the toolkit: both are silent on purpose, so a failed check
// in a control neither stops nor logs.
namespace Widgets::Debug {

void Msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AssertCheck(bool condition, const char* message);

} // namespace Widgets::Debug
