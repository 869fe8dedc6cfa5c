#pragma once

#include "components/flow/Achievement.h"

namespace KRN {

// Publishes as a store statistic how many unique objects of one template
// the player has consumed: counted at scene load, on its event (or
// "trigger") and whenever an object of that template is consumed.
class AchievementUniqueStat : public Achievement {
    KRN_COMPONENT(AchievementUniqueStat, Achievement, 0)
public:
    struct Def : Achievement::Def {
        Symbol templateName;
        int32_t value = 0; // not written to XML: the count comes from the registry
    };

    static void declareProperties(ComponentProperties<AchievementUniqueStat>& p);
    void init(void* data, InitStage::Enum stage) override;
    void onEvent(void* payload) override;

    Symbol templateName() const { return m_templateName; }
    int32_t value() const { return m_value; }
    void setValue(int32_t value);
    // Takes the count from the unique-object registry and reports it.
    void updateStat();
    // The payload points to the consumed object's identity.
    void onConsumed(void* payload);

private:
    void report();

    Symbol m_templateName;
    int32_t m_value = 0;
};

} // namespace KRN
