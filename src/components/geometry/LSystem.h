#pragma once

#include "componentsystem/ComponentClass.h"
#include "math/Types.h"
#include "memory/ObjectPool.h"

#include <string>

namespace KRN {

// Grows a string from the first character of `axiom` by up to three rules
// ("F=F[+F]F": each F becomes F[+F]F), `iterations` passes (at least one),
// and walks it with a turtle into the Path of its node: F steps size.x
// along the heading (starting up), + and - turn by `angle` degrees, [ and ]
// push and pop position and heading; each of these adds the position as a
// point. Only F, G and H are rewritten; the string stops growing below
// MaxLength characters. A ] without its [ keeps position and heading.
// It writes at Created and on "apply", and sends "pathChanged".
class LSystem : public Component {
    KRN_COMPONENT(LSystem, Component, 0)
public:
    static constexpr size_t MaxLength = 1024; // the string stays below this

    struct Def : Component::Def {
        V2f size{10.0f, 10.0f}; // x: the step length
        u32 iterations = 3;
        float angle = 22.5f; // degrees
        std::string rule0 = "F";
        std::string rule1 = "F";
        std::string rule2 = "F";
        std::string axiom = "F";
    };

    static void declareProperties(ComponentProperties<LSystem>& p);
    void init(void* data, InitStage::Enum stage) override;

    // calculate(), then the turtle into the path.
    void apply();
    void calculate();
    void applyRule(unsigned passes);
    // Replaces the character at position by the replacement; returns the
    // position after it (the string is left alone when it would not fit).
    unsigned applyRule(const char* replacement, unsigned position);
    void clear() {}

    const std::string& string() const { return m_string; }

private:
    V2f m_size{10.0f, 10.0f};
    u32 m_iterations = 3;
    float m_angle = 22.5f;
    std::string m_rule0 = "F";
    std::string m_rule1 = "F";
    std::string m_rule2 = "F";
    std::string m_axiom = "F";
    std::string m_string;
    bool m_full = false; // the last replacement did not fit: the pass ends
    PoolHandle m_path;
};

} // namespace KRN
