#include "widgets/Platform.h"

#include "platform/System.h"

#include <cmath>

namespace Widgets::Platform {

namespace {
unsigned char currentCursor = CursorType::Normal;
}

void SetCursor(unsigned char cursor) { currentCursor = cursor; }

unsigned char GetCursor() { return currentCursor; }

float GetTimeInSeconds()
{
    // The wall clock counts from 1970, far beyond a float's precision; the
    // toolkit counts from a whole second near its start, so a moment's
    // fraction survives the subtraction exactly.
    static const double start = std::floor(KRN::System::getTime());
    return static_cast<float>(KRN::System::getTime() - start);
}

} // namespace Widgets::Platform
