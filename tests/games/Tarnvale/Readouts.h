#pragma once

// The words and numbers a level shows: every label and counter it draws
// now, each told apart as one the game gives a player (the HUD's, a menu's,
// a hint, the count a sliver altar or a shard pedestal keeps in the level
// itself) or not (a readout a yard writes for its cases).
#include "Tarnvale/environment/ShardDropZone.h"
#include "Tarnvale/environment/ShardProgressCircle.h"
#include "Tarnvale/gameplay/orbs/SliverContainer.h"
#include "Tarnvale/hud/ProgressBar.h"
#include "componentsystem/ComponentManager.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/ui/HintPanel.h"
#include "components/ui/ProgressCircle.h"
#include "core/Node.h"

#include <ostream>
#include <string>
#include <vector>

namespace KRN::Test {

struct Readout {
    std::string node;     // its node's full name
    std::string text;     // a label's text; a counter's class
    bool forThePlayer = false;
};

inline std::ostream& operator<<(std::ostream& os, const Readout& readout)
{
    return os << readout.node << " \"" << readout.text << "\"";
}

// The environment that holds the menus.
inline const char* const menusEnvironment = "menusYard";

inline bool below(const Node* node, const Node* ancestor)
{
    for (; node; node = node->parent())
        if (node == ancestor)
            return true;
    return false;
}

// The node and all its ancestors active.
inline bool nodeShown(const Node* node)
{
    for (; node; node = node->parent())
        if (!node->active())
            return false;
    return true;
}

// The HUD the single-player level keeps, the menus, the hint panels, and
// the counts that the level's own sliver altars and shard pedestals show
// beside them.
inline bool forThePlayer(const Component* readout)
{
    const Node* node = readout->owner();
    const Node* mode = Node::find(Symbolize("modeHUD"));
    const Node* hud = mode ? mode->getChildByPath("HUD") : nullptr;
    if (hud && below(node, hud))
        return true;
    if (node->root()->scope() == FixedSymbolize(menusEnvironment))
        return true;
    if (ComponentManager::implements(readout->type(), HintPanel::_info.type, true))
        return true;
    if (node->isOnUILayer())
        return false;
    for (const Node* n = node; n; n = n->parent())
        if (n->getComponent<KorrinGames::SliverContainer>() || n->getComponent<KorrinGames::ShardDropZone>())
            return true;
    return false;
}

// Every label (any text widget) and counter (a progress bar, circle or the
// shards' circle) drawn now: the component active, a renderer visible, its
// node and the node's ancestors active.
inline std::vector<Readout> shownReadouts()
{
    std::vector<Readout> shown;
    auto collect = [&shown](u32 base, bool label) {
        for (u32 type = 0; type < ComponentManager::numComponentTypes(); ++type) {
            if (ComponentManager::isAbstract(type) || !ComponentManager::implements(type, base, true))
                continue;
            std::vector<Component*> components;
            ComponentManager::getComponents(components, type);
            for (Component* c : components) {
                if (!c->active() || !nodeShown(c->owner()))
                    continue;
                if (const auto* renderer = dynamic_cast<const RenderBase2D*>(c); renderer && !renderer->visible())
                    continue;
                Readout readout;
                readout.node = c->owner()->fullName().c_str();
                readout.text = label ? static_cast<BitmapFontLabel*>(c)->displayText() : c->className().c_str();
                readout.forThePlayer = forThePlayer(c);
                shown.push_back(readout);
            }
        }
    };
    collect(BitmapFontLabel::_info.type, true);
    collect(ProgressCircle::_info.type, false);
    collect(KorrinGames::ShardProgressCircle::_info.type, false);
    collect(KorrinGames::ProgressBar::_info.type, false);
    return shown;
}

} // namespace KRN::Test
