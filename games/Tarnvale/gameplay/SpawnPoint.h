#pragma once

#include "componentsystem/ComponentClass.h"

#include <cstddef>
#include <vector>

namespace KorrinGames {

// A burnable object of the level (its node carries a Burnable) as a place
// to come back to. All spawn points of the level stand in one class-wide
// list, in the order their Defs were applied, with one of them current.
// When the level has loaded, the first one to find none current becomes
// the start point; every start point is lit through "Burnable"
// "isBurning". The first "onIgnition" on its node afterwards activates a
// spawn point and makes it current; later ones change nothing.
//
// The list lives for one level: the first spawn point to be de-initialised
// empties it for all, so a point lit after that is activated but none is
// current.
class SpawnPoint : public KRN::Component {
    KRN_COMPONENT(SpawnPoint, KRN::Component, KRN::UpdateStage::FrameDraw)
public:
    struct Def : KRN::Component::Def {
        bool isStartPoint = false;
    };

    static void declareProperties(KRN::ComponentProperties<SpawnPoint>& p);
    // Allocated: not activated. DefApplied: into the list. Created:
    // "onIgnition". SceneLoaded: the start point chosen, a start point lit.
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;
    void update(KRN::UpdateStage::Enum) {}

    // The "onIgnition" handler: the first one activates and makes current.
    void onActivate(void*);

    bool isStartPoint() const { return m_isStartPoint; }
    bool isActivated() const { return m_isActivated; }

    // The class-wide list, and its current spawn point (null for none).
    static const std::vector<SpawnPoint*>& list() { return s_list; }
    static SpawnPoint* current();

private:
    // Current when it stands in the list; else none is.
    void makeCurrent();

    bool m_isStartPoint = false;
    bool m_isActivated = false;

    static std::vector<SpawnPoint*> s_list;
    static constexpr std::size_t none = std::size_t(-1);
    // Index into s_list, so it stays valid while the list grows.
    static std::size_t s_actual;
};

} // namespace KorrinGames
