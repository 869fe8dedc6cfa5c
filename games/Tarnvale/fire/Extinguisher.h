#pragma once

#include "componentsystem/ComponentClass.h"

namespace KorrinGames {

// An area that puts fire out: on "onEnter" of the unnamed trigger on its
// node it extinguishes the Burnable of the entering node's parent (the
// burning object, whose body sits on a child), not one on the entering node
// itself. It acts whether or not it or that Burnable is active.
class Extinguisher : public KRN::Component {
    KRN_COMPONENT(Extinguisher, KRN::Component, 0)
public:
    struct Def : KRN::Component::Def {
        float extinguishSpeed = 20.0f; // kept for the level files; nothing reads it
    };

    static void declareProperties(KRN::ComponentProperties<Extinguisher>& p);
    // Created: "onEnter".
    void init(void* data, KRN::InitStage::Enum stage) override;

    void onEnter(void* node);

private:
    float m_extinguishSpeed = 20.0f;
};

} // namespace KorrinGames
