#pragma once

#include "components/logic/HeldReference.h"
#include "components/rendering/BitmapFontLabel.h"
#include "componentsystem/ComponentClass.h"
#include "componentsystem/ComponentRef.h"

#include <string>

namespace KRN {

// The base of the value displays: a small component beside a bitmap-font
// label (or a label derived from one) on the same node, handing it the text
// it computes. The label is bound at SceneLoaded, by type only; a node
// without one is reported once and the display shows nothing.
class ShowValue : public Component {
    KRN_ABSTRACT_COMPONENT(ShowValue, Component)
public:
    struct Def : Component::Def {};

    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    // Passes a copy to the bound label's setText (a derived label applies its
    // own treatment); nothing without a label.
    void show(std::string text);
    // The bound label while it lives, else null.
    BitmapFontLabel* label() const { return m_label.get(); }

private:
    // By handle: the label may go before the display does.
    ComponentRef<BitmapFontLabel> m_label;
};

// Shows a configuration entry: an entry bound to a property shows the
// property's current text, an unbound one its stored text; an empty group
// names no group, so it shows nothing, and so does a missing group or entry.
class ShowConfigurationValue : public ShowValue {
    KRN_COMPONENT(ShowConfigurationValue, ShowValue, UpdateStage::FrameAnimate)
public:
    struct Def : ShowValue::Def {
        Symbol group;
        Symbol entry;
    };

    static void declareProperties(ComponentProperties<ShowConfigurationValue>& p);
    void update(UpdateStage::Enum stage);

    // The entry's current text; "" when there is none.
    std::string currentText() const;

    Symbol group;
    Symbol entry;
};

// Shows one property, reached by a path from its node, every frame. An
// unresolved path, or a source destroyed since, leaves the label as it is.
class ShowPropertyValue : public ShowValue {
    KRN_COMPONENT(ShowPropertyValue, ShowValue, UpdateStage::FrameAnimate)
public:
    struct Def : ShowValue::Def {
        Symbol path;
    };

    static void declareProperties(ComponentProperties<ShowPropertyValue>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;
    void update(UpdateStage::Enum stage);

    Symbol path() const { return m_path; }
    // Stores the path; from SceneLoaded on resolves it at once.
    void setPath(Symbol path);
    const PropertyReference* reference() const { return m_reference.get(); }

private:
    Symbol m_path;
    HeldReference m_reference;
};

// The text of a property as the value displays show it: the property's text
// form, cut to 255 characters; "" for an unresolved reference.
std::string shownPropertyText(const PropertyReference* reference);

} // namespace KRN
