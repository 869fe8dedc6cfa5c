#pragma once

#include "ui/korred/inspector/rows/PropertyNodeController.h"

namespace KRN {
class PropertyBase;
}

namespace Widgets::Controllers {

// A row of a live node, component or material together with its saved
// definition: it shows the live value and writes the live and the saved
// value at once, undoably. Hovering it shows the saved value; its override
// box shows whether the object keeps its own value against its template,
// and a click on it reverts to the template's value or marks the value as
// the object's own; the punch box writes the saved value into the template.
class PropertyNodeDefController : public PropertyNodeController {
public:
    // Takes the reference (may be null). The type is the property's, a
    // texture for a name property called "texture".
    PropertyNodeDefController(Controls::Base* parent, KRN::PropertyBase* property, void* object, void* def,
                              KRN::ItemReference* reference);
    ~PropertyNodeDefController() override;

    void SetFromString(const String& text) override;
    void Update() override;
    void OnOverrideBoxClicked(Controls::Base* control) override;
    void OnPunchBoxClicked(Controls::Base* control) override;
    // The saved twin's text on the definition; empty without either.
    virtual String GetPropertyDefValue();
    virtual void OnHoverEnter(Controls::Base* control);
    // Shows whether the object overrides the property; acts on nothing.
    virtual void updateOverrideBox();
    // The object's saved value into its template's definition.
    void Punch();

    KRN::PropertyBase* defProperty() const { return m_DefProperty; }
    // The saved definition while its object lives, else null.
    void* def() const { return object() ? m_Def : nullptr; }

protected:
    // The property may be marked against a template: not for read-only,
    // write-only or callback properties.
    bool Markable() const;

    void* m_Def;
    KRN::PropertyBase* m_DefProperty = nullptr;
    // Set while a refresh shows the mark: the box's toggle event then does nothing.
    bool m_ShowingMark = false;
};

} // namespace Widgets::Controllers
