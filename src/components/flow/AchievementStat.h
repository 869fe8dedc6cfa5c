#pragma once

#include "components/flow/Achievement.h"

namespace KRN {

// Counts a store statistic on its event: each event adds "increment" to
// "value", and from scene load on every value goes to the store. With
// "persistent" the count also lives in the statistics manager under the id
// (registered there per session when unknown), so a later level with the
// same id goes on from it; the manager keeps the largest value.
class AchievementStat : public Achievement {
    KRN_COMPONENT(AchievementStat, Achievement, 0)
public:
    struct Def : Achievement::Def {
        int32_t value = 0;
        int32_t increment = 1;
        bool persistent = false;
    };

    static void declareProperties(ComponentProperties<AchievementStat>& p);
    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload) override;

    int32_t value() const { return m_value; }
    void setValue(int32_t value);
    int32_t increment() const { return m_increment; }
    bool persistent() const { return m_persistent; }

private:
    int32_t m_value = 0;
    int32_t m_increment = 1;
    bool m_persistent = false;
};

} // namespace KRN
