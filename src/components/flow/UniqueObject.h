#pragma once

#include "componentsystem/ComponentClass.h"
#include "gameflow/UniqueObjectInfo.h"

namespace KRN {

// Makes its node a unique object: an identity (original level, original
// path, template) that stays the same wherever the node goes, so the
// unique-object registry can remember it across levels and runs. The node
// becomes persistent, so its state is saved with the level progress.
//
// The first init of an object without an identity takes the node's full name
// and the current level. In edit mode a loaded object follows renames and
// moves of its node (the level keeps its first value), and a pasted copy
// ("pasted" on its root) takes an identity of its own. The template name is
// the node's template, taken at Created and never saved.
class UniqueObject : public Component {
    KRN_COMPONENT(UniqueObject, Component, 0)
public:
    struct Def : Component::Def {
        FixedSymbol originalPath;
        FixedSymbol originalLevel;
    };

    static void declareProperties(ComponentProperties<UniqueObject>& p);
    void init(void* data, InitStage::Enum stage) override;
    void update(UpdateStage::Enum) {}

    FixedSymbol originalLevel() const { return m_originalLevel; }
    void setOriginalLevel(FixedSymbol level) { m_originalLevel = level; }
    FixedSymbol originalPath() const { return m_originalPath; }
    void setOriginalPath(FixedSymbol path) { m_originalPath = path; }
    FixedSymbol templateName() const { return m_templateName; }
    void setTemplateName(FixedSymbol name) { m_templateName = name; }
    // (originalLevel, originalPath, templateName).
    UniqueObjectInfo info() const { return UniqueObjectInfo(m_originalLevel, m_originalPath, m_templateName); }

    // A new identity: the node's full name and the current level state's
    // name, written into the saved Def as overrides of the template.
    void updateInfo();
    // The handler of "pasted".
    void onPasted(void* payload);

private:
    FixedSymbol m_originalPath;
    FixedSymbol m_originalLevel;
    FixedSymbol m_templateName;
};

} // namespace KRN
