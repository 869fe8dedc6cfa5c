#include "widgets/Platform.h"

#include "platform/os/System.h"
#include "platform/window/RenderContext.h"

#include <cmath>

namespace Widgets::Platform {

namespace {
unsigned char currentCursor = CursorType::Normal;
}

KRN::CursorShape CursorShapeFor(unsigned char cursor)
{
    using KRN::CursorShape;
    switch (cursor) {
    case CursorType::Beam: return CursorShape::Text;
    case CursorType::Crosshair: return CursorShape::Cross;
    case CursorType::ClosedHand: return CursorShape::SizeAll;
    case CursorType::OpenHand:
    case CursorType::PointingHand: return CursorShape::Hand;
    case CursorType::SizeLeft:
    case CursorType::SizeRight:
    case CursorType::SizeLeftRight: return CursorShape::SizeHorizontal;
    case CursorType::SizeUpDown:
    case CursorType::SizeUp:
    case CursorType::SizeDown:
    case CursorType::SizeAll: return CursorShape::SizeVertical;
    case CursorType::Forbidden: return CursorShape::NotAllowed;
    default: return CursorShape::Arrow;
    }
}

void SetCursor(unsigned char cursor)
{
    currentCursor = cursor;
    // Asked for without a window (tests, tools), the shape has nowhere to go;
    // the render context is not made for it.
    if (Singleton<KRN::RenderContext>::exists())
        Singleton<KRN::RenderContext>::instance()->setCursorShape(CursorShapeFor(cursor));
}

unsigned char GetCursor() { return currentCursor; }

void SetCursorHidden(bool hidden)
{
    if (Singleton<KRN::RenderContext>::exists())
        Singleton<KRN::RenderContext>::instance()->hideCursorUntilMouseMoves(hidden);
}

float GetTimeInSeconds()
{
    // The wall clock counts from 1970, far beyond a float's precision; the
    // toolkit counts from a whole second near its start, so a moment's
    // fraction survives the subtraction exactly.
    static const double start = std::floor(KRN::System::getTime());
    return static_cast<float>(KRN::System::getTime() - start);
}

String GetClipboardText() { return KRN::System::getClipboardText(); }

bool SetClipboardText(const String& text)
{
    if (text.empty())
        return false;
    return KRN::System::setClipboardText(text.c_str());
}

bool FileOpen(const String&, const String&, const String&, Event::Handler*, Event::Handler::Function) { return false; }

bool FileSave(const String&, const String&, const String&, Event::Handler*, Event::Handler::Function) { return false; }

} // namespace Widgets::Platform
