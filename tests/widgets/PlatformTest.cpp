// The toolkit's platform glue without a window: which system cursor stands
// for each cursor code, and the file dialogs it does not have.
#include "WidgetsTestSupport.h"

#include "platform/window/RenderContext.h"

#include <gtest/gtest.h>

using namespace Widgets;
using KRN::CursorShape;

TEST(WidgetsPlatform, EachCursorCodeShowsItsSystemCursor)
{
    const CursorShape expected[] = {
        CursorShape::Arrow,          // 0 arrow
        CursorShape::Text,           // 1 I-beam
        CursorShape::Cross,          // 2 crosshair
        CursorShape::SizeAll,        // 3 closed hand
        CursorShape::Hand,           // 4 open hand
        CursorShape::Hand,           // 5 pointing hand
        CursorShape::SizeHorizontal, // 6 resize left
        CursorShape::SizeHorizontal, // 7 resize right
        CursorShape::SizeHorizontal, // 8 resize left-right
        CursorShape::SizeVertical,   // 9 resize up-down
        CursorShape::SizeVertical,   // 10 resize up
        CursorShape::SizeVertical,   // 11 resize down
        CursorShape::SizeVertical,   // 12 resize up-down
        CursorShape::Arrow,          // 13 disappearing item
        CursorShape::NotAllowed,     // 14 not allowed
        CursorShape::Arrow,          // 15 and above
        CursorShape::Arrow,
    };
    for (unsigned code = 0; code < std::size(expected); ++code)
        EXPECT_EQ(Platform::CursorShapeFor((unsigned char)code), expected[code]) << "code " << code;
    EXPECT_EQ(Platform::CursorShapeFor(255), CursorShape::Arrow);
}

TEST(WidgetsPlatform, ACursorAskedForWithoutAWindowIsRememberedAndMakesNoWindow)
{
    ASSERT_FALSE(Singleton<KRN::RenderContext>::exists());
    Platform::SetCursor(CursorType::Beam);
    EXPECT_EQ(Platform::GetCursor(), CursorType::Beam);
    Platform::SetCursorHidden(true);
    EXPECT_FALSE(Singleton<KRN::RenderContext>::exists());
    Platform::SetCursor(CursorType::Normal);
}

TEST(WidgetsPlatform, ThereAreNoFileDialogs)
{
    EXPECT_FALSE(Platform::FileOpen("Open", "/tmp", "*.xml", nullptr, nullptr));
    EXPECT_FALSE(Platform::FileSave("Save", "/tmp", "*.xml", nullptr, nullptr));
}
