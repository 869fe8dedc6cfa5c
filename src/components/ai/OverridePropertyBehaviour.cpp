/*
 * Swaps the text of a property on state entry and undoes it on exit. Setting the path resolves two
 * references, one to write through and one to reset by, and entry and exit use whatever those
 * references still reach. The text to restore is read once, during init, so entering the state
 * does not capture it.
 */
#include "components/ai/OverridePropertyBehaviour.h"

#include "components/ai/Brain.h"
#include "core/Node.h"

#include <cstring>

namespace KRN {

KRN_REGISTER_COMPONENT(OverridePropertyBehaviour)

void OverridePropertyBehaviour::declareProperties(ComponentProperties<OverridePropertyBehaviour>& p)
{
    p.accessor<PropertyType::Path>("path", &OverridePropertyBehaviour::path, &OverridePropertyBehaviour::setPath,
                                   &Def::path);
    p.field("value", &OverridePropertyBehaviour::value, &Def::value);
}

void OverridePropertyBehaviour::init(void* data, InitStage::Enum stage)
{
    Behaviour::init(data, stage);
    if (stage == InitStage::Allocated) {
        m_path = Symbol();
        value.clear();
        m_target.clear();
        m_reset.clear();
        m_saved.clear();
        m_reported = false;
    } else if (stage == InitStage::SceneLoaded) {
        // A path set before SceneLoaded was only stored, so this call resolves it. It must come
        // before the saved text is read through m_target, which is needed only when there is no
        // reset to call.
        setPath(m_path);
        m_saved.clear();
        // Taken whole: the engine's text of a value has no size limit.
        if (const PropertyReference* t = m_target.get(); t && !m_reset.get())
            t->property->getString(t->object, m_saved);
    }
}

// The last slash splits the path: "Body/speed" with "override" keeps "Body/", adds the prefix and
// then "Speed", giving "Body/overrideSpeed".
std::string OverridePropertyBehaviour::pairedName(const char* path, const char* prefix)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash)
        return std::string();
    std::string name(slash + 1);
    // Only a lower-case letter has a capital; anything else stays as it is.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = char(name[0] - 'a' + 'A');
    return std::string(path, size_t(slash - path + 1)) + prefix + name;
}

void OverridePropertyBehaviour::setPath(Symbol path)
{
    m_path = path;
    if (initStage() >= InitStage::SceneLoaded)
        resolve();
}

void OverridePropertyBehaviour::resolve()
{
    m_target.clear();
    m_reset.clear();
    if (m_path.empty())
        return;
    const std::string overrideName = pairedName(m_path.c_str(), "override");
    if (overrideName.empty()) {
        if (!m_reported) {
            m_reported = true;
            Brain::report(this, std::string("path '") + m_path.c_str() + "' names no property (no '/'): it does nothing");
        }
        return;
    }
    Node* node = owner();
    // The override is tried first; if it does not resolve, the same reference is pointed at the
    // plain property, so onEnterState need not know which one it writes.
    if (m_target.resolve(node, Symbolize(overrideName.c_str()), 0, false) != HeldReference::Outcome::Resolved)
        m_target.resolve(node, m_path, 0, false);
    m_reset.resolve(node, Symbolize(pairedName(m_path.c_str(), "reset").c_str()), 0, false);
}

void OverridePropertyBehaviour::onEnterState(void*)
{
    if (const PropertyReference* t = m_target.get())
        t->property->setString(t->object, value.c_str());
}

void OverridePropertyBehaviour::onExitState(void*)
{
    // The reset wins when it resolves, since m_saved is left empty at SceneLoaded in that case.
    if (const PropertyReference* r = m_reset.get())
        r->property->call(r->object);
    else if (const PropertyReference* t = m_target.get())
        t->property->setString(t->object, m_saved.c_str());
}

} // namespace KRN
