#pragma once

#include "widgets/Structures.h"

namespace Widgets {

namespace Skin {
class Base;
}

namespace Controls {
class Canvas;
}

// Drag and drop: a press on a draggable control, a move of more than four
// pixels, then the package travels under the pointer to the nearest control
// up the tree that accepts it.
namespace DragAndDrop {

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
// The drop target; kept after a drop until the next drag replaces it.
extern Controls::Base* HoveredControl;

// False while another package is being dragged.
bool Start(Controls::Base* control, Package* package);
// True when a release dropped a package; a press is never used up here.
bool OnMouseButton(Controls::Base* hoveredControl, int x, int y, bool down);
void OnMouseMoved(Controls::Base* hoveredControl, int x, int y);
// Draws the package's draw control under the pointer.
void RenderOverlay(Controls::Canvas* canvas, Skin::Base* skin);
// No pointer outlives its control.
void ControlDeleted(Controls::Base* control);

} // namespace DragAndDrop

} // namespace Widgets
