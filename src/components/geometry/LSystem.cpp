/*
 * Rewrites a short string by substitution rules and turns the result into path points. apply()
 * drives it: calculate() rebuilds the string from the axiom, one pass after another, then a turtle
 * reads it character by character and collects a point for each step, turn or bracket. The
 * finished list replaces the points of the Path whose handle was looked up at Created, so before
 * that stage apply() does nothing.
 */
#include "components/geometry/LSystem.h"

#include "components/geometry/Path.h"
#include "componentsystem/ComponentRef.h"
#include "core/Node.h"

#include <cmath>
#include <utility>
#include <vector>

namespace KRN {

KRN_REGISTER_COMPONENT(LSystem)

void LSystem::declareProperties(ComponentProperties<LSystem>& p)
{
    p.field("size", &LSystem::m_size, &Def::size);
    p.field("iterations", &LSystem::m_iterations, &Def::iterations, "min=1 max=32");
    p.field("angle", &LSystem::m_angle, &Def::angle, "min=-90.0 max=90.0");
    p.field("rule0", &LSystem::m_rule0, &Def::rule0);
    p.field("rule1", &LSystem::m_rule1, &Def::rule1);
    p.field("rule2", &LSystem::m_rule2, &Def::rule2);
    p.field("axiom", &LSystem::m_axiom, &Def::axiom);
    p.callback("apply", &LSystem::apply).unsaved();
    p.callback("clear", &LSystem::clear).unsaved();
}

void LSystem::init(void* data, InitStage::Enum stage)
{
    Super::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_path = PoolHandle();
    } else if (stage == InitStage::Created) {
        const Component* path = owner()->getComponentByType(Path::_info.type, true);
        m_path = path ? path->handle : PoolHandle();
        apply();
    }
}

void LSystem::calculate()
{
    m_string = m_axiom.substr(0, 1);
    applyRule(m_iterations);
}

unsigned LSystem::applyRule(const char* replacement, unsigned position)
{
    const size_t r = std::char_traits<char>::length(replacement);
    // One character goes and r come, so the new length is size + r - 1. At 1019 characters a
    // replacement of 5 gives 1023 and fits; at 1020 it gives 1024 and is refused.
    if (m_string.size() + r - 1 >= MaxLength) {
        m_full = true;
        return position;
    }
    m_string.replace(position, 1, replacement, r);
    // Continues behind the inserted text, so a rule's own output waits for the next pass. With
    // "F=F[+F]F" an F grows to 6 characters in the first pass and to 21 in the second.
    return unsigned(position + r);
}

void LSystem::applyRule(unsigned passes)
{
    const std::string* rules[] = {&m_rule0, &m_rule1, &m_rule2};
    for (unsigned pass = 0; pass < std::max(passes, 1u); ++pass) {
        m_full = false;
        unsigned i = 0;
        while (i < m_string.size() && !m_full) {
            const char c = m_string[i];
            const std::string* rule = nullptr;
            if (c == 'F' || c == 'G' || c == 'H') {
                for (const std::string* candidate : rules) {
                    // The first matching rule wins. A rule of one character, like the default "F",
                    // is passed over, while "F=" matches with an empty replacement and deletes the
                    // letter.
                    if (candidate->size() >= 2 && (*candidate)[0] == c) {
                        rule = candidate;
                        break;
                    }
                }
            }
            i = rule ? applyRule(rule->c_str() + 2, i) : i + 1;
        }
    }
}

void LSystem::apply()
{
    if (initStage() < InitStage::Created || !m_path)
        return;
    Path* path = resolveComponent<Path>(m_path);
    if (!path)
        return;
    calculate();
    const float delta = m_angle * 3.14159265f / 180.0f;
    const float step = m_size.x;
    V2f p(0.0f, 0.0f);
    float heading = 3.14159265f / 2.0f;
    std::vector<V2f> positions;
    std::vector<float> headings;
    std::vector<V2f> out;
    for (const char c : m_string) {
        switch (c) {
        case 'F':
            p += step * V2f(std::cos(heading), std::sin(heading));
            out.push_back(p);
            break;
        case '+':
            heading += delta;
            out.push_back(p);
            break;
        case '-':
            heading -= delta;
            out.push_back(p);
            break;
        case '[':
            positions.push_back(p);
            headings.push_back(heading);
            out.push_back(p);
            break;
        case ']':
            // Unbalanced: nothing to go back to; the turtle stays as it is.
            if (!positions.empty()) {
                p = positions.back();
                heading = headings.back();
                positions.pop_back();
                headings.pop_back();
            }
            out.push_back(p);
            break;
        // G and H leave no point and no step, so rules can use them purely to steer growth.
        default:
            break;
        }
    }
    path->replacePoints(std::move(out), this);
}

} // namespace KRN
