/*
 * Passes a request for an editor on to CreateEditor, which picks the class by type id.
 */
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"

#include "ui/korred/inspector/editors/PropertyEditors.h"

namespace Widgets::Controllers {

Controls::Property::Base* CreatePropertyEditor(Controls::Base* parent, int type)
{
    return Controls::Property::CreateEditor(parent, type);
}

} // namespace Widgets::Controllers
