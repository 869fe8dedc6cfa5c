#pragma once

namespace KRN {

// A workshop step that failed: the text goes to the log and to the editor's
// notifications (as an error), since the player started the step and waits
// for its outcome. Only the format is a literal of ours; names from the
// store or from packages go in as arguments.
void reportWorkshopProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace KRN
