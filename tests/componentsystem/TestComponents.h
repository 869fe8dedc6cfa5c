#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"

#include <string>
#include <vector>

namespace KRN::Test {

// One line per update call: class, pool slot and stage, in call order.
struct UpdateCall {
    const char* className;
    u16 index;
    UpdateStage::Enum stage;
};
std::vector<UpdateCall>& updateLog();
// Components in the order they were de-initialised.
std::vector<Component*>& deInitLog();

// Updates in a tick stage and a frame stage; saved fields of several kinds.
class Tally : public Component {
    KRN_COMPONENT(Tally, Component, UpdateStage::TickLogic | UpdateStage::FrameDraw)
public:
    struct Def : Component::Def {
        float speed = 1.5f;
        V2f offset{0.0f, 0.0f};
        Symbol target;
        int32_t lives = 3;
    };

    static void declareProperties(ComponentProperties<Tally>& p);
    void update(UpdateStage::Enum stage);
    void init(void* data, InitStage::Enum stage) override;
    void deInit() override;

    float speed = 1.5f;
    V2f offset{0.0f, 0.0f};
    Symbol target;
    int32_t lives() const { return m_lives; }
    void setLives(int32_t lives) { m_lives = lives < 0 ? 0 : lives; }

    std::vector<InitStage::Enum> inits;
    int updates = 0;
    // Freed by this component's next update.
    PoolHandle victim;
    // Made inactive by this component's next update.
    PoolHandle switchOff;
    // The next update frees this component and adds a new Tally to its
    // node in its place; what it then still sees of itself is recorded.
    bool replaceSelf = false;
    struct Replacement {
        const Tally* replaced;
        const Component* newcomer;
        int updatesSeenAfter; // this->updates read after the allocation
    };
    static std::vector<Replacement>& replacements();

private:
    int32_t m_lives = 3;
};

// Registered after Tally for TickLogic: runs after it in every tick.
class Later : public Component {
    KRN_COMPONENT(Later, Component, UpdateStage::TickLogic)
public:
    void update(UpdateStage::Enum stage);
    void deInit() override;
};

// Spreads its tick updates: each component about once every 1/60 s.
class Delayed : public Component {
    KRN_COMPONENT(Delayed, Component, UpdateStage::TickLogic | UpdateStage::FrameLogic)
public:
    static void declareProperties(ComponentProperties<Delayed>& p);
    void update(UpdateStage::Enum stage);
    int updates = 0;
};

// A base that is registered but never allocated.
class Shape : public Component {
    KRN_ABSTRACT_COMPONENT(Shape, Component)
public:
    struct Def : Component::Def {
        float radius = 2.0f;
    };
    static void declareProperties(ComponentProperties<Shape>& p);
    float radius = 2.0f;
};

// A derived class: its own field on top of the base's, and a value that is
// no property, copied by the Def hooks.
class Wheel : public Shape {
    KRN_COMPONENT(Wheel, Shape, UpdateStage::FrameDraw)
public:
    struct Def : Shape::Def {
        int32_t spokes = 12;
        std::string note;
    };
    static void declareProperties(ComponentProperties<Wheel>& p);
    void applyDef(const Def& def) { note = def.note; }
    void storeDef(Def& def) { def.note = note; }
    void update(UpdateStage::Enum stage);

    int32_t spokes = 12;
    std::string note;
};

// Connects to a node event at init stage Created; a listener that records.
class Listener : public Component {
    KRN_COMPONENT(Listener, Component, 0)
public:
    void init(void* data, InitStage::Enum stage) override;
    void onPoke(void* payload);
    int pokes = 0;
};

} // namespace KRN::Test
