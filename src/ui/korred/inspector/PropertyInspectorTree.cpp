/*
 * Fills a tree with rows for a node, template, material, component, single property or the
 * configuration. The Browse methods look up what was asked for and call the Add methods, which
 * build sections and pair each row's controller with a Watch on what it reads. Update carries out
 * a pending browse, drops controllers whose object has gone and then refreshes the rest. Buttons
 * that act on an item carry its name or an owned ItemReference, which the handler resolves at the
 * click. A node's components and children are added only when its section is toggled.
 */
#include "ui/korred/inspector/PropertyInspectorTree.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/ComponentTemplate.h"
#include "core/ConfigurationManager.h"
#include "core/NameUtils.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeTemplate.h"
#include "core/PropertyManager.h"
#include "core/TemplateManager.h"
#include "graphics/Material.h"
#include "graphics/MaterialManager.h"
#include "ui/korred/inspector/rows/ConfigurationNodeController.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/inspector/rows/PropertyNodeDefController.h"
#include "ui/korred/inspector/rows/ShaderParameterNodeController.h"
#include "ui/korred/inspector/rows/TemplateNodeController.h"
#include "ui/korred/root/WidgetManager.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Properties.h"

#include <algorithm>
#include <cstring>

namespace Widgets::Controls {

namespace {

using KRN::ItemReference;
using KRN::ItemType;

constexpr int InspectorIconStack = 4;
constexpr int InspectorIconPunch = 5;
constexpr int InspectorDockedRight = Pos::Right | Pos::KeepWidth | Pos::KeepHeight;

KRN::PropertyManager* inspectorProperties() { return ::Singleton<KRN::PropertyManager>::instance(); }
KRN::TemplateManager* inspectorTemplates() { return ::Singleton<KRN::TemplateManager>::instance(); }

// Compares the text, as symbols are interned and their addresses give no readable order.
bool byPropertyName(const KRN::PropertyBase* a, const KRN::PropertyBase* b)
{
    return std::strcmp(a->name().c_str(), b->name().c_str()) < 0;
}

// Valid only for controls whose UserData came from KeepReference or is null. A node section's
// toggle button stores a PropertyTreeNode there, so it must not be passed in.
const ItemReference* referenceOf(Base* control)
{
    return control ? static_cast<const ItemReference*>(control->UserData) : nullptr;
}

// The node a button's reference names, if it still exists.
KRN::Node* referencedNode(Base* control)
{
    const ItemReference* reference = referenceOf(control);
    return reference ? KRN::NodeManager::getNode(reference->second) : nullptr;
}

// Checks the kind before the downcast, because a link may lead to a component template. Null
// stands for no link, no template or another kind, so callers need one test.
KRN::NodeTemplate* nodeTemplateOf(const KRN::TemplateLinkInfo* link)
{
    if (!link || !link->templ || link->templ->kind != KRN::TemplateBase::NodeTemplateKind)
        return nullptr;
    return static_cast<KRN::NodeTemplate*>(link->templ);
}

// The section title of a node: its name, then its template, or for a
// sub-node of a template the parent's template and the sub-node's name.
String nodeTitle(KRN::Node* node, bool top)
{
    String title = node->name().c_str();
    KRN::TemplateManager* templates = inspectorTemplates();
    const KRN::TemplateLinkInfo* link = templates->getLinkInfo(node);
    KRN::NodeTemplate* templ = nodeTemplateOf(link);
    if (!templ)
        return title;
    // With node "a" and template "T" the title is "a (T)". If the node's template is unnamed with
    // the definition name "s", and the parent's template is "T", it is "a < T.s" at the top and "a
    // < T (s)" in a nested section.
    if (!templ->name.empty()) {
        title += " (" + String(templ->name.c_str()) + ")";
    } else if (KRN::Node* parent = node->parent()) {
        if (const KRN::TemplateLinkInfo* parentLink = templates->getLinkInfo(parent); parentLink && parentLink->templ)
            title += " < " + String(parentLink->templ->name.c_str());
        const String subnode = templ->def.name.c_str();
        title += top ? "." + subnode : " (" + subnode + ")";
    }
    return title;
}

bool openSubnodes()
{
    if (!::Singleton<KRN::ConfigurationManager>::exists())
        return false;
    KRN::ConfigurationManager* config = ::Singleton<KRN::ConfigurationManager>::instance();
    const KRN::ConfigurationManager::Entry* entry = config->getEntry("openSubnodes", nullptr);
    return entry && config->getValue<bool>(entry);
}

} // namespace

PropertyInspectorTree::PropertyInspectorTree(Base* parent) : PropertyTree(parent), m_Handler(this) {}

PropertyInspectorTree::~PropertyInspectorTree()
{
    // The controllers go before the controls they were built for.
    Delete();
    // The sections go while the handler still frees their buttons' references.
    TreeControl::Clear();
}

void PropertyInspectorTree::Delete()
{
    for (Controllers::PropertyNodeBaseController* controller : m_Controllers)
        delete controller;
    m_Controllers.clear();
    m_Watches.clear();
}

// The sections are left to the canvas's delayed deletes: a browse may run
// from the event of a button inside them.
void PropertyInspectorTree::Clear()
{
    m_ShowsSelection = false;
    Delete();
    // A copy, so the walk does not depend on the live list. A child queued by an earlier browse
    // can still be in it, hence the IsDeleted() test.
    const List children = GetChildren();
    for (Base* child : children)
        if (!child->IsDeleted())
            child->DelayedDelete();
}

// The two vectors run in parallel: m_Watches[i] tells whether m_Controllers[i] may still be
// refreshed, so additions and removals must touch both. The tree owns the controller from here on
// and deletes it in Delete() or Update().
void PropertyInspectorTree::AddController(Controllers::PropertyNodeBaseController* controller, const Watch& watch)
{
    m_Controllers.push_back(controller);
    m_Watches.push_back(watch);
}

bool PropertyInspectorTree::Alive(const Watch& watch)
{
    switch (watch.kind) {
    case Watch::Node:
        return KRN::NodeManager::getNode(watch.handle) != nullptr;
    case Watch::Component: {
        // A freed component's handle resolves until its slot is reused.
        const KRN::Component* component = KRN::ComponentManager::resolveHandle(watch.handle);
        return component && component->state() != KRN::Component::Free;
    }
    case Watch::Material:
        // Compares the pointer and not just the name: a material unloaded and loaded again at
        // another address counts as gone, since the rows still refer to the old one.
        return ::Singleton<KRN::MaterialManager>::exists() &&
               ::Singleton<KRN::MaterialManager>::instance()->getIfLoaded(watch.name) == watch.material;
    case Watch::Template:
        // One number covers the templates as a whole, so a change of it retires all rows built
        // with TemplateWatch(), not just those of one template.
        return ::Singleton<KRN::TemplateManager>::exists() &&
               ::Singleton<KRN::TemplateManager>::instance()->generation() == watch.generation;
    // Nothing to watch, so such a row keeps its controller until Delete().
    case Watch::None:
        break;
    }
    return true;
}

PropertyInspectorTree::Watch PropertyInspectorTree::TemplateWatch()
{
    Watch watch;
    watch.kind = Watch::Template;
    watch.generation = ::Singleton<KRN::TemplateManager>::instance()->generation();
    return watch;
}

void PropertyInspectorTree::Update()
{
    // Runs before the refresh, so the controllers of the old view are deleted and not updated once
    // more.
    if (m_BrowsePending) {
        BrowseSelection();
        m_BrowsePending = false;
    }
    // The game may have destroyed a shown node or component meanwhile.
    size_t kept = 0;
    // Compacts both vectors in place. With three controllers and the second one dead, the first
    // stays in slot 0, the third moves to slot 1 and kept ends at 2. The resize then cuts off the
    // last slot, whose pointer slot 1 now holds.
    for (size_t i = 0; i < m_Controllers.size(); ++i) {
        if (!Alive(m_Watches[i])) {
            delete m_Controllers[i];
            continue;
        }
        m_Controllers[kept] = m_Controllers[i];
        m_Watches[kept] = m_Watches[i];
        ++kept;
    }
    m_Controllers.resize(kept);
    m_Watches.resize(kept);
    // A refresh may not add or remove rows, but walk by index all the same.
    for (size_t i = 0; i < m_Controllers.size(); ++i)
        m_Controllers[i]->Update();
}

void PropertyInspectorTree::BrowseSelection()
{
    Clear();
    // Set after Clear(), which resets it. It stays true with nothing selected, when the tree is
    // left empty.
    m_ShowsSelection = true;
    if (!::Singleton<KRN::GUIManager>::exists())
        return;
    const KRN::ObjectSelection& selection = ::Singleton<KRN::GUIManager>::instance()->objectSelection();
    if (selection.items().empty())
        return;
    // Only the first selected item is shown. AddKRNNode ignores the null of a node that no longer
    // exists.
    AddKRNNode(KRN::NodeManager::getNode(selection.items().front()), nullptr);
}

void PropertyInspectorTree::BrowseTemplate(const String& name)
{
    Clear();
    KRN::NodeTemplate* templ = inspectorTemplates()->getNodeTemplate(name.c_str());
    if (!templ)
        return;
    PropertyTreeNode* section = nullptr;
    // Hands back only the section of the requested template; those of its sub-nodes are added but
    // not opened here.
    AddTemplateSection(templ, &section);
    if (section)
        section->Open();
}

void PropertyInspectorTree::BrowseMaterial(KRN::FixedSymbol name)
{
    Clear();
    if (Properties* sheet = AddMaterial(name))
        if (auto* section = dynamic_cast<TreeNode*>(sheet->GetParent()))
            section->Open();
}

void PropertyInspectorTree::BrowseComponent(KRN::FixedSymbol path)
{
    Clear();
    KRN::Component* component = KRN::ComponentManager::getComponent(nullptr, path.c_str(), true);
    if (!component)
        return;
    AddComponent(this, component, component->owner())->Open();
}

void PropertyInspectorTree::BrowseProperty(const char* path)
{
    if (!path)
        return;
    // Split at the last slash: "a.b:C/p" gives the owner "a.b:C", the property "p" and the node
    // path "a.b", while "a.b/p" has no colon and means a property of the node itself. There is no
    // Clear() here, so the new section joins what the tree already shows.
    const std::string whole = path;
    const size_t slash = whole.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string owner = whole.substr(0, slash);
    const std::string name = whole.substr(slash + 1);
    const size_t colon = owner.find(':');
    const std::string nodePath = colon == std::string::npos ? owner : owner.substr(0, colon);
    KRN::Node* node = KRN::NodeManager::getNode(nodePath.c_str());
    if (!node)
        return;
    PropertyTreeNode* section = nullptr;
    if (colon == std::string::npos) {
        KRN::PropertyBase* property = inspectorProperties()->get("Node", name.c_str());
        if (!property)
            return;
        // Nothing is added until the property is found, so a path that does not resolve leaves the
        // tree as it was. The component branch keeps the same order.
        Properties* sheet = AddPropertiesNode(&section, whole);
        AddProperty(sheet, property, node, node->savedDef(),
                    new ItemReference(ItemType::Property, KRN::NameUtils::newNodePropertyPath(node, name.c_str())));
    } else {
        KRN::Component* component = KRN::ComponentManager::getComponent(node, owner.c_str(), true);
        KRN::PropertyBase* property = component ? component->getProperty(name.c_str()) : nullptr;
        if (!property)
            return;
        Properties* sheet = AddPropertiesNode(&section, whole);
        AddProperty(sheet, property, component, component->def(),
                    new ItemReference(ItemType::Property, KRN::NameUtils::newPropertyPath(component, name.c_str())));
    }
    m_ShowsSelection = false;
    section->Open();
}

void PropertyInspectorTree::BrowseConfiguration()
{
    Clear();
    AddConfigurtaionEntries();
    ExpandAll();
}

ImageButton* PropertyInspectorTree::AddTitleIcon(Base* title, int icon, const String& name,
                                                const KRN::ItemReference& reference)
{
    auto* button = new ImageButton(title);
    button->SetIcon(icon);
    button->SetName(name);
    button->Dock(InspectorDockedRight);
    // The button gets its own copy, so callers may pass a temporary reference.
    KeepReference(button, reference.first, reference.second);
    return button;
}

void PropertyInspectorTree::KeepReference(Base* button, ItemType type, KRN::Symbol name)
{
    // Fixed: the button may outlive the level whose names it carries.
    button->UserData = new ItemReference(type, KRN::FixedSymbol(name));
    // The button owns the reference and frees it when deleted. Call this once per button: a second
    // call would overwrite UserData without freeing the first reference.
    button->onDeleted.Add(&m_Handler, &PropertyInspectorTreeHandler::onClearPrivateData);
}

Button* PropertyInspectorTree::AddPanelButton(Base* panel, const String& text, const String& name)
{
    auto* button = new Button(panel);
    button->SetText(text);
    // More than a label: onNodeLocateClicked and onTemplateEditClicked look up their target by
    // this name.
    button->SetName(name);
    button->SizeToContents();
    button->Dock(Pos::Left);
    return button;
}

// A null parent means the top node, which gets a row of buttons above its section and is opened. A
// sub-node goes into its parent's section without those buttons.
void PropertyInspectorTree::AddKRNNode(KRN::Node* node, PropertyTreeNode* parent)
{
    if (!node)
        return;
    const KRN::Symbol fullName = node->fullName();
    const String title = nodeTitle(node, parent == nullptr);
    PropertyTreeNode* section = nullptr;
    Properties* sheet = nullptr;
    if (!parent) {
        auto* panel = new Base(this);
        panel->Dock(Pos::Top);
        KRN::NodeTemplate* templ = nodeTemplateOf(inspectorTemplates()->getLinkInfo(node));
        // BrowseTemplate finds a template by name, so the unnamed template of a sub-node gets
        // neither of these buttons.
        if (templ && !templ->name.empty()) {
            const String templateName = templ->name.c_str();
            Button* edit = AddPanelButton(panel, "Template", templateName);
            edit->onPress.Add(&m_Handler, &PropertyInspectorTreeHandler::onTemplateEditClicked);
            Button* detach = AddPanelButton(panel, "Detach", templateName);
            // The node by its name: the button may outlive it.
            KeepReference(detach, ItemType::Node, fullName);
            detach->onPress.Add(&m_Handler,
                                                      &PropertyInspectorTreeHandler::onTemplateDetachClicked);
        }
        Button* locate = AddPanelButton(panel, "Locate", fullName.c_str());
        locate->onPress.Add(&m_Handler, &PropertyInspectorTreeHandler::onNodeLocateClicked);
        panel->SizeToChildren(false, true);
        sheet = AddPropertiesNode(&section, title);
    } else {
        sheet = parent->AddPropertiesNode(&section, title);
    }

    std::vector<KRN::PropertyBase*> properties;
    inspectorProperties()->getClassProperties(properties, "Node");
    std::stable_sort(properties.begin(), properties.end(), byPropertyName);
    for (KRN::PropertyBase* property : properties) {
        if (property->writeOnly() || !property->visible())
            continue;
        AddProperty(sheet, property, node, node->savedDef(),
                    new ItemReference(ItemType::Property,
                                      KRN::NameUtils::newNodePropertyPath(node, property->name().c_str())));
    }

    Button* titleButton = section->GetButton();
    titleButton->SetName(title);
    // Read by onNodeDoubleClicked, and by onToggleSubnodes, which reaches the node through the
    // section's title button.
    KeepReference(titleButton, ItemType::Node, fullName);
    titleButton->onDoubleClick.Add(&m_Handler, &PropertyInspectorTreeHandler::onNodeDoubleClicked);
    Button* toggle = section->GetToggleButton();
    // A plain pointer and not an owned reference. onClearPrivateData must not be attached to this
    // button, as it would delete the section as if it were an ItemReference.
    toggle->UserData = section;
    toggle->onToggle.Add(&m_Handler, &PropertyInspectorTreeHandler::onToggleSubnodes);

    AddTitleIcon(titleButton, InspectorIconPunch, title, {ItemType::Node, fullName})
        ->onPress.Add(&m_Handler, &PropertyInspectorTreeHandler::onPunchClicked);
    AddTitleIcon(titleButton, InspectorIconStack, title, {ItemType::Node, fullName})
        ->onPress.Add(&m_Handler, &PropertyInspectorTreeHandler::onStackClicked);

    // Comes after the toggle handler is attached, because components and children are filled in
    // only by onToggleSubnodes. With the openSubnodes setting on, sub-nodes are opened as well as
    // the top node.
    if (!parent || openSubnodes())
        section->Open();
}

void PropertyInspectorTree::AddKRNNodeContent(KRN::Node* node, PropertyTreeNode* section)
{
    // Sorts a copy, which leaves the node's own order alone. Components of the same class keep
    // their order among themselves.
    std::vector<KRN::Component*> components = node->components();
    std::stable_sort(components.begin(), components.end(), [](const KRN::Component* a, const KRN::Component* b) {
        return std::strcmp(a->className().c_str(), b->className().c_str()) < 0;
    });
    for (KRN::Component* component : components)
        AddComponent(section, component, node);
    std::vector<KRN::Node*> children;
    node->getChildren(&children);
    for (KRN::Node* child : children)
        AddKRNNode(child, section);
}

PropertyTreeNode* PropertyInspectorTree::AddComponent(TreeNode* parent, KRN::Component* component, KRN::Node*)
{
    auto* section = new PropertyTreeNode(parent);
    section->Dock(Pos::Top);
    section->SetTreeControl(this);
    // A root only when added straight to the tree, as BrowseComponent does; under a node's section
    // it is an ordinary branch.
    section->SetRoot(static_cast<Base*>(parent) == static_cast<Base*>(this));
    static_cast<OpenToggleButton*>(section->GetToggleButton())->SetSmallIcon(true);
    String title = component->className().c_str();
    if (!component->name().empty())
        title += " \"" + String(component->name().c_str()) + "\"";
    section->SetText(title);

    // Stacked by path and not by pointer, so the reference can still be read after the component
    // is destroyed.
    const KRN::Symbol path = KRN::NameUtils::newComponentPath(component);
    ImageButton* stack =
        AddTitleIcon(section->GetButton(), InspectorIconStack, path.c_str(), {ItemType::Component, path});
    stack->SetMargin(Margin(2, 0, 2, 13));
    stack->onPress.Add(&m_Handler, &PropertyInspectorTreeHandler::onStackClicked);

    auto* sheet = new Properties(section);
    sheet->Dock(Pos::Top);
    std::vector<KRN::PropertyBase*> properties;
    KRN::ComponentManager::getComponentProperties(properties, component->className());
    std::stable_sort(properties.begin(), properties.end(), byPropertyName);
    // The name right after the first row.
    auto name = std::find_if(properties.begin(), properties.end(),
                             [](const KRN::PropertyBase* p) { return std::strcmp(p->name().c_str(), "name") == 0; });
    // The size test keeps begin() + 1 valid once the name is taken out. Sorted "a, b, name"
    // becomes "a, name, b", and "name, x" becomes "x, name". Hidden properties are skipped only in
    // the loop below, so if the first one is hidden the name ends up as the top row.
    if (name != properties.end() && properties.size() > 1) {
        KRN::PropertyBase* nameProperty = *name;
        properties.erase(name);
        properties.insert(properties.begin() + 1, nameProperty);
    }
    for (KRN::PropertyBase* property : properties) {
        if (property->writeOnly() || !property->visible())
            continue;
        AddProperty(sheet, property, component, component->def(),
                    new ItemReference(ItemType::Property,
                                      KRN::NameUtils::newPropertyPath(component, property->name().c_str())));
    }
    // Left closed; a caller that wants it open, as BrowseComponent does, opens the returned
    // section.
    section->Close();
    return section;
}

// The object is untyped and is cast back by the property's class name: a node for "Node", a
// material for "Material", a component for anything else. The casts are unchecked, so the caller
// must pass a pointer of exactly the matching type. The reference may be null, as it is for
// material rows.
void PropertyInspectorTree::AddProperty(Properties* sheet, KRN::PropertyBase* property, void* object, void* def,
                                        KRN::ItemReference* reference)
{
    auto* controller = new Controllers::PropertyNodeDefController(sheet, property, object, def, reference);
    sheet->Add(property->name().c_str(), controller->propertyField());
    // What the row reads, by the class its property belongs to.
    Watch watch;
    const char* className = property->className().c_str();
    if (std::strcmp(className, "Node") == 0) {
        watch.kind = Watch::Node;
        watch.handle = static_cast<KRN::Node*>(object)->handle;
    } else if (std::strcmp(className, "Material") == 0) {
        watch.kind = Watch::Material;
        // Both are needed: the name to look the material up again, the pointer to tell whether it
        // is still the same one.
        watch.material = object;
        watch.name = static_cast<KRN::Material*>(object)->name();
    } else {
        watch.kind = Watch::Component;
        watch.handle = static_cast<KRN::Component*>(object)->handle;
    }
    AddController(controller, watch);
}

Properties* PropertyInspectorTree::AddTemplate(KRN::NodeTemplate* templ)
{
    return AddTemplateSection(templ, nullptr);
}

// Adds a section for the template and, by recursion, for its sub-node templates. The sectionOut
// argument may be null, and a null templ leaves its target untouched, so a caller should start
// that at null.
Properties* PropertyInspectorTree::AddTemplateSection(KRN::NodeTemplate* templ, PropertyTreeNode** sectionOut)
{
    if (!templ)
        return nullptr;
    const bool named = !templ->name.empty();
    if (named) {
        const String name = templ->name.c_str();
        auto* panel = new Base(this);
        panel->Dock(Pos::Top);
        Button* stack = AddPanelButton(panel, "Stack", name);
        KeepReference(stack, ItemType::Template, templ->name);
        stack->onPress.Add(&m_Handler, &PropertyInspectorTreeHandler::onStackClicked);
        Button* instantiate = AddPanelButton(panel, "Instantiate", name);
        instantiate->onPress.Add(&m_Handler,
                                                       &PropertyInspectorTreeHandler::onTemplateInstantiateClicked);
        panel->SizeToChildren(true, true);
    }
    const String shown = named ? templ->name.c_str() : templ->def.name.c_str();
    PropertyTreeNode* section = nullptr;
    // A template "Oak" of scope "level" is titled [T] "Oak", level. An unnamed one shows its
    // definition's name instead.
    Properties* sheet = AddPropertiesNode(&section, "[T] \"" + shown + "\", " + templ->scope.c_str());
    if (sectionOut)
        *sectionOut = section;

    KRN::PropertyManager* properties = inspectorProperties();
    const KRN::FixedSymbol nodeClass = KRN::FixedSymbolize("Node");
    std::vector<KRN::PropertyBase*> nodeProperties;
    properties->getClassProperties(nodeProperties, nodeClass);
    for (KRN::PropertyBase* property : nodeProperties) {
        if (property->typeId() == KRN::PropertyType::Callback || property->readOnly() || property->writeOnly())
            continue;
        // A template holds a definition and not a live node, so the row is given the property that
        // getDef() returns, together with templ->def. A property without such a twin gets no row.
        KRN::PropertyBase* twin = properties->getDef(property);
        if (!twin)
            continue;
        auto* controller = new Controllers::TemplateNodeController(sheet, twin, &templ->def, templ, nodeClass);
        sheet->Add(property->name().c_str(), controller->propertyField());
        AddController(controller, TemplateWatch());
    }

    std::vector<KRN::ComponentTemplate*> components = templ->componentTemplates;
    std::stable_sort(components.begin(), components.end(),
                     [](const KRN::ComponentTemplate* a, const KRN::ComponentTemplate* b) {
                         return std::strcmp(a->className.c_str(), b->className.c_str()) < 0;
                     });
    for (KRN::ComponentTemplate* component : components) {
        // Component sections go inside the node's sheet, while the sub-node templates further down
        // become sections of the tree itself.
        auto* node = new PropertyTreeNode(sheet);
        node->Dock(Pos::Top);
        String title = component->className.c_str();
        if (component->def && !component->def->name.empty())
            title += " \"" + String(component->def->name.c_str()) + "\"";
        node->SetText(title);
        static_cast<OpenToggleButton*>(node->GetToggleButton())->SetSmallIcon(true);
        auto* componentSheet = new Properties(node);
        componentSheet->Dock(Pos::Top);
        std::vector<KRN::PropertyBase*> componentProperties;
        KRN::ComponentManager::getComponentProperties(componentProperties, component->className);
        std::stable_sort(componentProperties.begin(), componentProperties.end(), byPropertyName);
        for (KRN::PropertyBase* property : componentProperties) {
            if (!property->saved())
                continue;
            KRN::PropertyBase* twin = properties->getDef(property);
            // A component without a definition has nothing for a row to show; its titled section
            // stays, but empty.
            if (!twin || !component->def)
                continue;
            auto* controller = new Controllers::TemplateNodeController(componentSheet, twin, component->def,
                                                                       component, component->className);
            componentSheet->Add(property->name().c_str(), controller->propertyField());
            AddController(controller, TemplateWatch());
        }
    }

    // Each call adds to the tree and not to this section, so sub-node templates of any depth end
    // up side by side. Passing null keeps the caller's sectionOut on the outermost template.
    for (KRN::NodeTemplate* child : templ->subnodeTemplates)
        AddTemplateSection(child, nullptr);
    return sheet;
}

Properties* PropertyInspectorTree::AddMaterial(KRN::FixedSymbol name)
{
    if (name.empty())
        return nullptr;
    auto* panel = new Base(this);
    panel->Dock(Pos::Top);
    Button* stack = AddPanelButton(panel, "Stack", name.c_str());
    KeepReference(stack, ItemType::Material, KRN::Symbol(name));
    stack->onPress.Add(&m_Handler, &PropertyInspectorTreeHandler::onStackClicked);
    panel->SizeToChildren(true, true);

    PropertyTreeNode* section = nullptr;
    Properties* sheet = AddPropertiesNode(&section, name.c_str());
    // Fetched after the section is built: a name that gives no material still shows its title and
    // Stack button over an empty sheet.
    KRN::Material* material = ::Singleton<KRN::MaterialManager>::instance()->get(name);
    if (!material)
        return sheet;
    std::vector<KRN::PropertyBase*> properties;
    inspectorProperties()->getClassProperties(properties, "Material");
    std::stable_sort(properties.begin(), properties.end(), byPropertyName);
    for (KRN::PropertyBase* property : properties)
        AddProperty(sheet, property, material, material->def(), nullptr);
    // The parameters map is ordered by interned address: sort by text.
    std::vector<std::pair<KRN::FixedSymbol, KRN::Shader::ParameterBase*>> parameters;
    // The material keeps ownership of the parameters, so these pointers are good only while it
    // stays loaded.
    for (const auto& [parameterName, parameter] : material->parameters())
        parameters.emplace_back(parameterName, parameter.get());
    std::sort(parameters.begin(), parameters.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    // One watch is copied to each parameter row, as they depend on the same material. Update()
    // drops their controllers together once it is gone.
    Watch watch;
    watch.kind = Watch::Material;
    watch.material = material;
    watch.name = material->name();
    for (const auto& [parameterName, parameter] : parameters) {
        auto* controller =
            new Controllers::ShaderParameterNodeController(sheet, parameterName, parameter, material->def());
        sheet->Add(parameterName.c_str(), controller->propertyField());
        AddController(controller, watch);
    }
    return sheet;
}

Properties* PropertyInspectorTree::AddConfigurtaionEntries()
{
    using KRN::ConfigurationManager;
    PropertyTreeNode* section = nullptr;
    Properties* rootSheet = AddPropertiesNode(&section, "Configuration");
    if (!::Singleton<ConfigurationManager>::exists())
        return rootSheet;
    ConfigurationManager* config = ::Singleton<ConfigurationManager>::instance();
    std::vector<ConfigurationManager::Group*> groups;
    // Plain pointers gathered for sorting; the groups remain owned by the configuration.
    for (const auto& [name, group] : config->groups())
        groups.push_back(group.get());
    std::sort(groups.begin(), groups.end(),
              [](const ConfigurationManager::Group* a, const ConfigurationManager::Group* b) {
                  return std::strcmp(a->name().c_str(), b->name().c_str()) < 0;
              });
    for (ConfigurationManager::Group* group : groups) {
        // The root group's entries go straight into the outer sheet, wherever its name falls in
        // the sorted order. Other groups get a nested section.
        Properties* sheet = rootSheet;
        if (group != config->rootGroup()) {
            PropertyTreeNode* node = nullptr;
            sheet = section->AddPropertiesNode(&node, group->name().c_str());
            static_cast<OpenToggleButton*>(node->GetToggleButton())->SetSmallIcon(true);
        }
        // Filled after the group's section is made, so a group whose entries are all hidden still
        // appears, with an empty sheet.
        std::vector<ConfigurationManager::Entry*> entries;
        for (const auto& [key, entry] : group->entries())
            if (entry->show())
                entries.push_back(entry.get());
        std::sort(entries.begin(), entries.end(),
                  [](const ConfigurationManager::Entry* a, const ConfigurationManager::Entry* b) {
                      return std::strcmp(a->key().c_str(), b->key().c_str()) < 0;
                  });
        for (ConfigurationManager::Entry* entry : entries) {
            auto* controller = new Controllers::ConfigurationNodeController(sheet, entry);
            sheet->Add(entry->key().c_str(), controller->propertyField());
            AddController(controller, Watch());
        }
    }
    return rootSheet;
}

// PropertyInspectorTreeHandler

void PropertyInspectorTreeHandler::onNodeLocateClicked(Base* control)
{
    // The button's name is the node's full name, set in AddKRNNode. If the node is gone by now the
    // lookup gives null and the click does nothing.
    KRN::Node* node = control ? KRN::NodeManager::getNode(control->GetName().c_str()) : nullptr;
    if (node && ::Singleton<KRN::GUIManager>::exists())
        ::Singleton<KRN::GUIManager>::instance()->cameraController().setPosition(node->worldPosition());
}

void PropertyInspectorTreeHandler::onTemplateEditClicked(Base* control)
{
    if (control)
        m_tree->BrowseTemplate(control->GetName());
}

void PropertyInspectorTreeHandler::onTemplateDetachClicked(Base* control)
{
    KRN::Node* node = referencedNode(control);
    if (!node)
        return;
    inspectorTemplates()->unlink(node, true);
    // Only flagged here: the next Update() rebuilds the tree, outside the event of the pressed
    // button. It then shows the current selection.
    m_tree->m_BrowsePending = true;
}

void PropertyInspectorTreeHandler::onTemplateInstantiateClicked(Base* control)
{
    ::Singleton<KRN::WidgetManager>::instance()->onTemplateInstantiateClicked(control);
}

void PropertyInspectorTreeHandler::onStackClicked(Base* control)
{
    if (const ItemReference* reference = referenceOf(control))
        ::Singleton<KRN::WidgetManager>::instance()->stackItem(*reference);
}

void PropertyInspectorTreeHandler::onNodeDoubleClicked(Base* control)
{
    if (const ItemReference* reference = referenceOf(control))
        ::Singleton<KRN::WidgetManager>::instance()->selectItem(*reference);
}

void PropertyInspectorTreeHandler::onClearPrivateData(Base* control)
{
    if (!control)
        return;
    // The delete relies on UserData being an ItemReference, so this handler belongs only on
    // buttons set up by KeepReference. Nulling the field afterwards makes a second call harmless.
    delete static_cast<ItemReference*>(control->UserData);
    control->UserData = nullptr;
}

void PropertyInspectorTreeHandler::onToggleSubnodes(Base* control)
{
    auto* section = control ? static_cast<PropertyTreeNode*>(control->UserData) : nullptr;
    if (!section)
        return;
    // The count of 1 is the sheet alone, so another control put straight into the section by
    // AddKRNNode would stop it from being filled. A node with neither components nor children
    // stays at 1 and is simply tried again at the next toggle.
    KRN::Node* node = referencedNode(section->GetButton());
    // Only while the section holds just its sheet: once filled, never again.
    if (node && section->GetChildren().size() == 1)
        m_tree->AddKRNNodeContent(node, section);
}

void PropertyInspectorTreeHandler::onPunchClicked(Base* control)
{
    if (KRN::Node* node = referencedNode(control))
        punch(node);
}

// Moves the node's overridden values into its template and clears the overrides, then does the
// same for its components and its children. A node not linked to a node template ends the walk at
// that point, and its children are not visited.
void PropertyInspectorTreeHandler::punch(KRN::Node* node)
{
    if (!node)
        return;
    KRN::TemplateManager* templates = inspectorTemplates();
    KRN::TemplateLinkInfo* link = templates->getLinkInfo(node);
    KRN::NodeTemplate* templ = nodeTemplateOf(link);
    if (!templ)
        return;
    // A named template keeps its own place; its shear is shared.
    const bool named = !templ->name.empty();
    // Present when templ is itself linked to a template. The property is then marked as overridden
    // there too, because templ's value now comes from this node and not from the template it is
    // linked to.
    KRN::TemplateLinkInfo* templateLink = templates->getLinkInfo(templ);
    // A copy, so that setOverridden() can take properties out of the link's set during the walk.
    const KRN::PropertySet overridden = link->overridden;
    for (KRN::PropertyBase* property : overridden) {
        const char* name = property->name().c_str();
        // With "position" and "shear" overridden on a node of a named template, "shear" is written
        // to the template and "position" stays an override of this node. For the unnamed template
        // of a sub-node both are written.
        if (named && (std::strcmp(name, "position") == 0 || std::strcmp(name, "rotation") == 0 ||
                      std::strcmp(name, "scale") == 0))
            continue;
        if (templateLink)
            templateLink->overridden.insert(property);
        if (node->savedDef())
            property->transferValue(node->savedDef(), &templ->def);
        templates->setOverridden(node, property, false);
    }
    for (KRN::Component* component : node->components()) {
        // The link has to lead to a component template before the cast below is valid; other
        // components are left as they are.
        KRN::TemplateLinkInfo* componentLink = templates->getLinkInfo(component);
        if (!componentLink || !componentLink->templ ||
            componentLink->templ->kind != KRN::TemplateBase::ComponentTemplateKind)
            continue;
        auto* componentTemplate = static_cast<KRN::ComponentTemplate*>(componentLink->templ);
        KRN::TemplateLinkInfo* ownLink = templates->getLinkInfo(componentTemplate);
        const KRN::PropertySet componentOverridden = componentLink->overridden;
        // No property is held back here: the exception for position, rotation and scale applies to
        // the node's own properties only. The walk again uses a copy of the set.
        for (KRN::PropertyBase* property : componentOverridden) {
            if (ownLink)
                ownLink->overridden.insert(property);
            if (component->def() && componentTemplate->def)
                property->transferValue(component->def(), componentTemplate->def);
            templates->setOverridden(component, property, false);
        }
    }
    // Each call decides afresh whether its template is named, so a child with an unnamed template
    // also has its position, rotation and scale written.
    std::vector<KRN::Node*> children;
    node->getChildren(&children);
    for (KRN::Node* child : children)
        punch(child);
}

} // namespace Widgets::Controls
