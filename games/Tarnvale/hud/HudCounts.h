#pragma once

#include <vector>

namespace KRN {
class Node;
}

namespace KorrinGames {

// The counts in the HUD's upper right corner, from the window's edge
// inwards: "coins", then "slivers". Each is a group node whose sprite is its
// dark backing, with an "icon" sprite and a "label" number. A backing is as
// wide as its icon and its number need with padding, never narrower than
// the HUD authors it; the outermost keeps its right edge, each other count
// its authored gap to the one outside it, and icon and number sit side by
// side in the middle of their backing. So a count of six digits and more
// stays on its backing, clear of the icon, and no count covers another.
class HudCounts {
public:
    // Window pixels: the room on either side of a count's icon and number,
    // and between them.
    static constexpr float Padding = 16.0f;
    static constexpr float IconGap = 8.0f;

    // A count as the HUD placed it: its backing's width and right edge.
    struct Place {
        float width = 0.0f;
        float right = 0.0f;
    };
    // The widths of a count's icon and number.
    struct Content {
        float icon = 0.0f;
        float number = 0.0f;
    };
    // A count laid out: its backing's width and its group's x, and the
    // icon's and the number's x in the group.
    struct Fitted {
        float width = 0.0f;
        float centre = 0.0f;
        float icon = 0.0f;
        float number = 0.0f;
    };

    // The counts laid out, places and contents given from the window's edge
    // inwards, one each per count.
    static std::vector<Fitted> layout(const std::vector<Place>& places, const std::vector<Content>& contents);

    // Lays out the counts under the HUD node once its parts are placed
    // against the window's edges (they snap as the level starts; before that
    // it does nothing). The first fit of a HUD takes the places it authors;
    // a HUD missing a part of a count is left as it is.
    void fit(KRN::Node* hud);
    // A new HUD: its places are taken at its first fit.
    void forget() { m_places.clear(); }

private:
    std::vector<Place> m_places;
};

} // namespace KorrinGames
