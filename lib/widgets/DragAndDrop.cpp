#include "widgets/DragAndDrop.h"

namespace Widgets::DragAndDrop {

Package* CurrentPackage = nullptr;
Controls::Base* SourceControl = nullptr;
Controls::Base* HoveredControl = nullptr;

} // namespace Widgets::DragAndDrop
