#include "widgets/Platform.h"

namespace Widgets::Platform {

namespace {
unsigned char currentCursor = CursorType::Normal;
}

void SetCursor(unsigned char cursor) { currentCursor = cursor; }

unsigned char GetCursor() { return currentCursor; }

} // namespace Widgets::Platform
