#pragma once

#include "memory/ObjectPool.h"
#include "ui/korred/inspector/rows/PropertyNodeBaseController.h"

#include <memory>

namespace KRN {
class PropertyBase;
}

namespace Widgets::Controls {
class ImageButton;
}

namespace Widgets::Controllers {

// The object of a live row, found again at every use: a node or a component
// by its handle, a material by its name. Null once it is gone, so a row whose
// object the running game destroyed between two refreshes writes nothing.
class LiveRowObject {
public:
    LiveRowObject() = default;
    // The kind follows the property's class: "Node", "Material", else a
    // component.
    LiveRowObject(const KRN::PropertyBase* property, void* object);

    void* get() const;
    bool isMaterial() const { return m_kind == MaterialObject; }
    KRN::FixedSymbol materialName() const { return m_name; }

private:
    enum Kind { None, NodeObject, ComponentObject, MaterialObject };
    Kind m_kind = None;
    KRN::PoolHandle m_handle;
    KRN::FixedSymbol m_name;
};

// A row of a property of a live node, component or material: shows the live
// value, writes it back undoably, and carries the template buttons: punch,
// stack (with an item reference) and override, docked right in that order.
class PropertyNodeController : public PropertyNodeBaseController {
public:
    // Takes the reference (may be null).
    PropertyNodeController(Controls::Base* parent, KRN::PropertyBase* property, void* object,
                           KRN::ItemReference* reference);
    ~PropertyNodeController() override;

    String GetPropertyValue() override;
    void SetFromString(const String& text) override;
    std::string Refusal(const String& text) override;
    const KRN::PropertyBase* RowProperty() override { return m_Property; }
    void* RowObject() override { return object(); }
    virtual void OnOverrideBoxClicked(Controls::Base*) {}
    virtual void OnPunchBoxClicked(Controls::Base*) {}
    void onStackClicked(Controls::Base* button);

    KRN::PropertyBase* property() const { return m_Property; }
    // The object while it lives, else null.
    void* object() const { return m_Object.get(); }
    const KRN::ItemReference* reference() const { return m_Reference.get(); }
    Controls::ImageButton* overrideBox() const { return m_OverrideBox; }
    Controls::ImageButton* punchBox() const { return m_PunchBox; }
    Controls::ImageButton* stackBox() const { return m_StackBox; }

    // The type a live row edits its property as.
    static int editorType(const KRN::PropertyBase* property);

protected:
    // An image button in the editor, docked right, without background.
    Controls::ImageButton* AddCheckBox();
    // A material row's commit: live value and, with a twin, the saved one,
    // as one undo step that finds the material again by name. False when the
    // row's object is not a material.
    bool CommitMaterial(KRN::PropertyBase* twin, const String& text);

    KRN::PropertyBase* m_Property;
    LiveRowObject m_Object;
    std::unique_ptr<KRN::ItemReference> m_Reference;
    Controls::ImageButton* m_OverrideBox = nullptr;
    Controls::ImageButton* m_PunchBox = nullptr;
    Controls::ImageButton* m_StackBox = nullptr;
};

// A row of a property of an object met through a property path; no undo.
class PropertyReferenceNodeController : public PropertyNodeBaseController {
public:
    PropertyReferenceNodeController(Controls::Base* parent, KRN::PropertyBase* property, void* object);

    String GetPropertyValue() override;
    void SetFromString(const String& text) override;
    std::string Refusal(const String& text) override;
    const KRN::PropertyBase* RowProperty() override { return m_Reference->property; }
    void* RowObject() override { return m_Reference->object; }

private:
    struct Reference {
        KRN::PropertyBase* property;
        void* object;
        KRN::FixedSymbol name;
    };
    std::unique_ptr<Reference> m_Reference;
};

} // namespace Widgets::Controllers
