/*
 * Fills a label's template with property values. setProperties resolves the paths into
 * m_references, index for index, and update walks the template to build m_display, which
 * displayText returns. The base label's text stays the template, so each new composition starts
 * from the unfilled placeholders.
 */
#include "components/ui/PropertyLabel.h"

#include "components/ui/ShowValue.h"
#include "core/Node.h"
#include "core/Notices.h"

namespace KRN {

KRN_REGISTER_COMPONENT(PropertyLabel)

void PropertyLabel::declareProperties(ComponentProperties<PropertyLabel>& p)
{
    p.accessor("properties", &PropertyLabel::properties, &PropertyLabel::setProperties, &Def::properties);
    p.callback("update", static_cast<void (PropertyLabel::*)()>(&PropertyLabel::update)).unsaved();
}

void PropertyLabel::init(void* data, InitStage::Enum stage)
{
    BitmapFontLabel::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_references.clear();
        m_display.clear();
    } else if (stage == InitStage::SceneLoaded) {
        setProperties(m_paths);
    }
}

void PropertyLabel::deInit()
{
    m_references.clear();
    BitmapFontLabel::deInit();
}

void PropertyLabel::setText(const std::string& text)
{
    BitmapFontLabel::setText(text);
    update();
}

void PropertyLabel::setProperties(std::vector<Symbol> paths)
{
    m_paths = std::move(paths);
    // Earlier calls only store the paths; init passes them in again at SceneLoaded, and they are
    // resolved then.
    if (initStage() < InitStage::SceneLoaded)
        return;
    // One fresh entry per path: a path that fails still holds its place, so the later paths keep
    // their placeholders.
    m_references.assign(m_paths.size(), HeldReference());
    for (size_t i = 0; i < m_paths.size(); ++i) {
        if (m_references[i].resolve(owner(), m_paths[i], 0, true) == HeldReference::Outcome::Resolved)
            continue;
        const std::string text = std::string("Couldn't find property '") + m_paths[i].c_str() + "'";
        Notices::notify(WarnLevel::Warning, text.c_str(), this);
    }
    update();
}

size_t PropertyLabel::numResolved() const
{
    size_t count = 0;
    for (const HeldReference& reference : m_references)
        if (reference.get())
            ++count;
    return count;
}

void PropertyLabel::update()
{
    const std::string pattern = text();
    m_display.clear();
    size_t placeholder = 0;
    for (char c : pattern) {
        if (c != '%') {
            m_display += c;
            continue;
        }
        // Before SceneLoaded nothing is resolved: placeholders stay empty.
        if (placeholder < m_references.size())
            m_display += shownPropertyText(m_references[placeholder].get());
        // Counted even when nothing was added: with the first path unresolved and the second
        // showing 7, "%/%" becomes "/7".
        ++placeholder;
    }
    // At other stages only the string is composed, without building render data.
    if (initStage() == InitStage::LevelStarted)
        generateRenderInfo();
}

} // namespace KRN
