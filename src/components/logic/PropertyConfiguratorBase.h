#pragma once

#include "components/logic/OnEvent.h"

namespace KRN {

class PropertyBase;

// Sets one component property on every matching component of its node's
// subtree when its event fires. "path" names the class, an optional instance
// name and the property (":Class(name)/property"); its node part is ignored,
// the walk always starts at the own node. The walk is depth-first, pre-order,
// and looks everything up again on each event.
//
// A member that writes raw values passes the property type id it writes to
// the constructor: a target of another storage type is refused when the path
// is resolved, with one warning, so no write of the wrong size is ever made.
class PropertyConfiguratorBase : public OnEvent {
    KRN_ABSTRACT_COMPONENT(PropertyConfiguratorBase, OnEvent)
public:
    struct Def : OnEvent::Def {
        Symbol path;
        bool excludeOwner = false;
        bool stopAtChildConfigurator = true;
    };

    // valueType: the property type id of the raw values written (0: any).
    explicit PropertyConfiguratorBase(int32_t valueType = 0) : m_valueType(valueType) {}

    static void declareProperties(ComponentProperties<PropertyConfiguratorBase>& p);
    void init(void* data, InitStage::Enum stage) override;

    // Stores the path and resolves it; an empty path keeps what was resolved before.
    void setPath(Symbol path);
    Symbol path() const { return m_path; }

    // The payload plays no part.
    void onEvent(void* payload) override;
    // The walk from node at depth.
    void initNode(Node* node, unsigned int depth);
    // Writes one target.
    virtual void setProperty(Component* target, unsigned int depth) = 0;

    // What setPath resolved: the class (unregistered type when none), the
    // instance name (empty for any) and the property (null when none).
    u32 targetType() const { return m_targetType; }
    Symbol targetName() const { return m_targetName; }
    const PropertyBase* targetProperty() const { return m_targetProperty; }

    bool excludeOwner = false;
    bool stopAtChildConfigurator = true;

protected:
    const PropertyBase* m_targetProperty = nullptr;

private:
    // Whether the node's first configurator, of any member, has this path.
    bool blockedBy(const Node* node) const;

    Symbol m_path;
    Symbol m_targetName;
    u32 m_targetType = ComponentManager::unregisteredType;
    int32_t m_valueType;
};

} // namespace KRN
