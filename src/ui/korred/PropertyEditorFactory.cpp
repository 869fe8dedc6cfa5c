#include "ui/korred/PropertyNodeBaseController.h"

#include "widgets/Controls/Properties.h"

namespace Widgets::Controllers {

// Every type is edited as plain text until the typed editors take over.
Controls::Property::Base* CreatePropertyEditor(Controls::Base* parent, int)
{
    return new Controls::Property::Text(parent);
}

} // namespace Widgets::Controllers
