#pragma once

#include "componentsystem/ComponentClass.h"

namespace KRN {

// Tells level logic whether a unique object was consumed: the read-only
// "isStored" is true when the registry holds the identity (level, path,
// template) among its consumed objects, or, with "ignoreLevel", an identity of
// that path and template from any level. Property paths and comparisons read
// it; it does not look into containers.
class UniqueObjectQuery : public Component {
    KRN_COMPONENT(UniqueObjectQuery, Component, 0)
public:
    struct Def : Component::Def {
        FixedSymbol path;
        FixedSymbol level;
        FixedSymbol templateName;
        bool ignoreLevel = false;
    };

    static void declareProperties(ComponentProperties<UniqueObjectQuery>& p);
    void update(UpdateStage::Enum) {}

    bool isStored() const;

private:
    FixedSymbol m_path;
    FixedSymbol m_level;
    FixedSymbol m_templateName;
    bool m_ignoreLevel = false;
};

} // namespace KRN
