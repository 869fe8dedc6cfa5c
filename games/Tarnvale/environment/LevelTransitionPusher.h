#pragma once

#include "components/box2d/ForceField.h"

namespace KorrinGames {

// The force field at a level's exit, pushing only free bodies: nothing that
// hangs by a joint from its parent, and nothing in a node hierarchy of
// which someone holds a part. So the bird is pushed, not what it carries.
class LevelTransitionPusher : public KRN::ForceField {
    KRN_COMPONENT(LevelTransitionPusher, KRN::ForceField, 0)
public:
    struct Def : KRN::ForceField::Def {};
    static void declareProperties(KRN::ComponentProperties<LevelTransitionPusher>&) {}

    void onStay(void* intruder) override;
    // Whether a grabber holds any Grabable of the node's topmost ancestor's hierarchy.
    static bool hierarchyHeld(KRN::Node* node);
};

} // namespace KorrinGames
