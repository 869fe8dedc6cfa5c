#pragma once

// The captions the yards write for their cases, and the labels a level shows
// at the moment: a level of play draws none of these captions.
#include "componentsystem/ComponentManager.h"
#include "components/rendering/BitmapFontLabel.h"
#include "core/Node.h"

#include <ostream>
#include <string>
#include <vector>

namespace KRN::Test {

struct YardCaption {
    // The start of the text the label draws.
    const char* text;
    // The yard level that shows it.
    const char* yardLevel;
};

inline void PrintTo(const YardCaption& caption, std::ostream* os)
{
    *os << caption.yardLevel << " \"" << caption.text << "\"";
}

inline const YardCaption yardCaptions[] = {
    {"health", "yard_waterYard"},          // the gauge beside the water tank
    {"stoat: ", "yard_creaturesYard"},     // the creatures' brain states
    {"bird: ", "yard_creaturesYard"},
    {"hare: ", "yard_creaturesYard"},
    {"lynx: ", "yard_mammalbrainsYard"},
    {"bird: ", "yard_flightYard"},         // the player's bird's state
};

// The texts of every label that draws now: the label and its node and all
// the node's ancestors active, the label visible.
inline std::vector<std::string> shownLabelTexts()
{
    std::vector<std::string> texts;
    for (u32 type = 0; type < ComponentManager::numComponentTypes(); ++type) {
        if (ComponentManager::isAbstract(type) ||
            !ComponentManager::implements(type, BitmapFontLabel::_info.type, true))
            continue;
        std::vector<Component*> labels;
        ComponentManager::getComponents(labels, type);
        for (Component* c : labels) {
            auto* label = static_cast<BitmapFontLabel*>(c);
            bool shown = label->active() && label->visible();
            for (const Node* node = label->owner(); node && shown; node = node->parent())
                shown = node->active();
            if (shown)
                texts.push_back(label->displayText());
        }
    }
    return texts;
}

inline bool captionStarts(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

} // namespace KRN::Test
