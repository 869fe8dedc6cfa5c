#pragma once

#include "base/Symbol.h"
#include "componentsystem/ComponentClass.h"
#include "memory/ObjectPool.h"

#include <vector>

namespace KorrinGames {

// Runs the game unattended: "duration" seconds of game time after every
// "roundStarts" it reloads the running level ("repeatLevel"), moves on to
// the next registered level ("everything", wrapping after the last) or
// loads a random level of its kinds (only "Singleplayer").
class AutoRun : public KRN::Component {
    KRN_COMPONENT(AutoRun, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        bool printMemStats = false;
        bool repeatLevel = true;
        float duration = 5.0f;
        bool everything = false;
    };

    static void declareProperties(KRN::ComponentProperties<AutoRun>& p);
    void init(void* data, KRN::InitStage::Enum stage) override;
    void deInit() override;

    void start(void* payload);
    void switchLevel();

    const std::vector<KRN::FixedSymbol>& kinds() const { return m_kinds; }

    // Stored and saved; nothing reads it.
    bool printMemStats = false;
    bool repeatLevel = true;
    float duration = 5.0f;
    bool everything = false;

private:
    std::vector<KRN::FixedSymbol> m_kinds;
    // Pending switches, cancelled when the component goes first.
    std::vector<KRN::PoolHandle> m_tasks;
    bool m_subscribed = false;
};

} // namespace KorrinGames
