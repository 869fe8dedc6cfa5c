#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"

#include <vector>

namespace KorrinGames {

class LoadLevel;

// The title's PLAY: when the title starts, the LoadLevel on its node is
// aimed at the level the progress goes on with (the progress's last level
// when the player reached it, else the level reached last); without
// progress it keeps the level its data names, the first of the game.
class ContinueProgress : public KRN::Component {
    KRN_COMPONENT(ContinueProgress, KRN::Component, 0)
public:
    static void declareProperties(KRN::ComponentProperties<ContinueProgress>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    // Aims the LoadLevel; logged once without one.
    void aim();
    KRN::FixedSymbol firstLevel() const { return m_firstLevel; }

private:
    KRN::FixedSymbol m_firstLevel;
};

// The title's list of the levels reached so far: a slider option whose
// values are the reached levels' names in capitals (the level its data
// names first, when nothing was reached yet). Its "loadLevel" callback
// loads the level shown through the LoadLevel on its node.
class ReachedLevels : public KRN::Component {
    KRN_COMPONENT(ReachedLevels, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        KRN::FixedSymbol firstLevel;
    };
    static void declareProperties(KRN::ComponentProperties<ReachedLevels>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;

    // The slider's values from the progress.
    void fill();
    void loadLevel();
    const std::vector<KRN::FixedSymbol>& levels() const { return m_levels; }

private:
    KRN::FixedSymbol m_firstLevel;
    std::vector<KRN::FixedSymbol> m_levels;
};

// A title slider option over a fixed set of levels, such as the workshop's:
// "levels" names one level per value of the slider (the option's label
// gives their captions, comma-separated, in the same order). Its
// "loadLevel" callback loads the level shown through the LoadLevel on its
// node, under the kind the level is registered with.
class LevelChoice : public KRN::Component {
    KRN_COMPONENT(LevelChoice, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        std::vector<KRN::FixedSymbol> levels;
    };
    static void declareProperties(KRN::ComponentProperties<LevelChoice>& p);

    const std::vector<KRN::FixedSymbol>& levels() const { return m_levels; }
    void setLevels(std::vector<KRN::FixedSymbol> levels) { m_levels = std::move(levels); }
    void loadLevel();

private:
    std::vector<KRN::FixedSymbol> m_levels;
};

} // namespace KorrinGames
