#pragma once

#include "widgets/Structures.h"

namespace Widgets::DragAndDrop {

// What a control offers to drag.
struct Package {
    String name;
    void* userdata = nullptr;
    bool draggable = false;
    // Drawn under the pointer while dragging.
    Controls::Base* drawcontrol = nullptr;
    // Where inside the draw control the pointer holds it.
    Point holdoffset;
};

extern Package* CurrentPackage;
extern Controls::Base* SourceControl;
extern Controls::Base* HoveredControl;

} // namespace Widgets::DragAndDrop
