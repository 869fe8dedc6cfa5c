#pragma once

#include "components/logic/HeldReference.h"
#include "components/rendering/BitmapFontLabel.h"

#include <string>
#include <vector>

namespace KRN {

// A bitmap-font label whose text is a template: each "%" is replaced by the
// text of the next property of its path list ("%%" is two placeholders;
// there is no escape). A placeholder without a path, or whose path did not
// resolve or whose source is gone, contributes nothing; every value is cut
// at 255 characters. The label draws the composed text while "text" keeps
// the template. It composes only when the template or the paths are set or
// "update" is called, never by itself per frame.
class PropertyLabel : public BitmapFontLabel {
    KRN_COMPONENT(PropertyLabel, BitmapFontLabel, UpdateStage::FrameDraw)
public:
    struct Def : BitmapFontLabel::Def {
        std::vector<Symbol> properties;
    };

    static void declareProperties(ComponentProperties<PropertyLabel>& p);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    const std::string& displayText() const override { return m_display; }
    // Stores the template, then composes.
    void setText(const std::string& text) override;
    using BitmapFontLabel::update;
    // Composes the display text from the template and the current values.
    void update();

    std::vector<Symbol> properties() const { return m_paths; }
    // Stores the paths; from SceneLoaded on resolves each one (warning about
    // every path that does not resolve) and composes.
    void setProperties(std::vector<Symbol> paths);
    // How many of the paths resolved at the last resolution.
    size_t numResolved() const;

private:
    std::vector<Symbol> m_paths;
    std::vector<HeldReference> m_references;
    std::string m_display;
};

} // namespace KRN
