/*
 * Fits the HUD's count displays to their current icons and numbers. A fit first collects the parts
 * of each count and their sizes, remembers the authored places on the first successful run, lets
 * the layout compute widths and centres from plain numbers, and then writes these back to the
 * nodes. The row is anchored at its right end and grows to the left.
 */
#include "Tarnvale/hud/HudCounts.h"

#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"
#include "core/SceneManager.h"

#include <algorithm>

using namespace KRN;

namespace KorrinGames {

namespace {

// The order matters: the first count keeps its right edge, and the next one is placed to its left.
const char* const countGroups[] = {"coins", "slivers"};

} // namespace

std::vector<HudCounts::Fitted> HudCounts::layout(const std::vector<Place>& places, const std::vector<Content>& contents)
{
    std::vector<Fitted> fitted;
    const std::size_t n = std::min(places.size(), contents.size());
    float right = n ? places.front().right : 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const Content& c = contents[i];
        const float content = c.icon + IconGap + c.number;
        Fitted f;
        // The authored width is the minimum, so short numbers do not shrink the backing.
        f.width = std::max(places[i].width, content + 2.0f * Padding);
        f.centre = right - 0.5f * f.width;
        // Icon and number are placed relative to the group's centre. Content 70 wide starts at
        // -35, so an icon 20 wide is centred at -25.
        const float left = -0.5f * content;
        f.icon = left + 0.5f * c.icon;
        f.number = left + c.icon + IconGap + 0.5f * c.number;
        fitted.push_back(f);
        // The authored gap between this count's left edge and the next one's right.
        if (i + 1 < n)
            right -= f.width + (places[i].right - places[i].width) - places[i + 1].right;
    }
    return fitted;
}

void HudCounts::fit(Node* hud)
{
    if (!hud || Singleton<SceneManager>::instance()->sceneState() < SceneManager::SceneStarting)
        return;
    struct Count {
        Node* group;
        SpriteRenderer* backing;
        Node* icon;
        Node* label;
    };
    std::vector<Count> counts;
    std::vector<Content> contents;
    for (const char* name : countGroups) {
        Node* group = hud->getChildByPath(name);
        SpriteRenderer* backing = group ? group->getComponent<SpriteRenderer>() : nullptr;
        Node* icon = group ? group->getChildByPath("icon") : nullptr;
        Node* label = group ? group->getChildByPath("label") : nullptr;
        SpriteRenderer* iconSprite = icon ? icon->getComponent<SpriteRenderer>() : nullptr;
        BitmapFontLabel* number = label ? label->getComponent<BitmapFontLabel>() : nullptr;
        // One missing part leaves the whole row untouched, as nothing has been written yet.
        if (!backing || !iconSprite || !number)
            return;
        counts.push_back({group, backing, icon, label});
        contents.push_back({iconSprite->size().x, number->size().x});
    }
    // Taken only once, before the first resize. Measuring again later would take a widened backing
    // for the authored one, and it could not become narrower again. A group at 350 with a width of
    // 100 has its right edge at 400.
    if (m_places.empty())
        for (const Count& count : counts) {
            const float width = count.backing->size().x;
            m_places.push_back({width, count.group->position().x + 0.5f * width});
        }
    const std::vector<Fitted> fitted = layout(m_places, contents);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const Count& count = counts[i];
        const Fitted& f = fitted[i];
        count.backing->setSize(V2f(f.width, count.backing->size().y));
        count.group->setPosition(V2f(f.centre, count.group->position().y));
        count.icon->setPosition(V2f(f.icon, count.icon->position().y));
        count.label->setPosition(V2f(f.number, count.label->position().y));
        for (Node* node : {count.group, count.icon, count.label}) {
            node->setDirty();
            node->setBoundingBoxDirty(true, true);
        }
    }
}

} // namespace KorrinGames
