#pragma once

namespace KRN {

// The system cursor shapes the window can show.
enum class CursorShape {
    Arrow,
    Text,
    Cross,
    SizeAll,
    Hand,
    SizeHorizontal,
    SizeVertical,
    NotAllowed,
};

} // namespace KRN
