/*
 * Shows the components of one node in a stack of rows and lets the user add or remove components
 * and create nodes. browse() stores the node's handle and rebuilds the rows; the handlers that
 * change components resolve the handle again, so a node deleted meanwhile is left alone. The
 * catalogue of component classes is built on first use, as one canvas pop-up and one list per
 * category, both found through maps keyed by the category symbol. Adding a component asks the
 * WidgetManager to browse the selection again, while a removal calls browse() directly.
 */
#include "ui/korred/browsers/NodeBrowserController.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/NameDatabase.h"
#include "core/Node.h"
#include "core/NodeManager.h"
#include "core/NodeUtils.h"
#include "core/SceneManager.h"
#include "ui/korred/root/GUIManager.h"
#include "ui/korred/inspector/PropertyInspectorTree.h"
#include "ui/korred/root/WidgetManager.h"
#include "ui/korred/widget-extensions/Controls/StackBox.h"
#include "utils/StringUtils.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/ScrollControl.h"
#include "widgets/Controls/TextBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Widgets::Controllers {

// addSublist() recognises a separator by comparing text with this string, so no category may carry
// the same text as its name.
const char* const NodeBrowserController::Separator = "------------------------------------------";

namespace {

// One category of the catalogue: name patterns and base classes.
struct BrowserCategory {
    // Serves as row text, pop-up title and map key. BrowserTestOrder finds the category by this
    // exact text, so a rename has to be made in both places.
    const char* name;
    std::vector<const char*> patterns;
    std::vector<const char*> bases;
};

// In list order.
const std::vector<BrowserCategory>& browserCategories()
{
    // Built on the first call and constant afterwards, so the element pointers that
    // browserCategory() hands out stay valid. The categories overlap on purpose of the data: the
    // pattern "Behaviour" appears under both AI and Behaviour, and such a class gets a row in
    // each.
    static const std::vector<BrowserCategory> categories = {
        {"AI", {"Agent", "Behaviour", "Brain"}, {"Behaviour", "Agent", "Brain", "WorldView"}},
        {"Animation", {"Animat"}, {"NodeAnimator"}},
        {"Behaviour", {"Behaviour"}, {"Behaviour"}},
        {"Box2D", {"Box2d", "Physics"}, {}},
        {"Debug", {"Debug"}, {}},
        {"Events", {"Event"}, {}},
        {"Navigation", {"Nav", "Way"}, {}},
        {"Particles", {"Particle", "Affector"}, {}},
        {"Properties", {"Propert"}, {}},
        {"Rendering", {"Render"}, {"RenderBase2D"}},
        {"Sound", {"Sound", "Music"}, {}},
        {"Spatial", {"Spatial"}, {"Spatial2d"}},
        {"Time", {"Time"}, {}},
        {"Trigger", {"Trigger", "Zone"}, {"Zone"}},
        {"UniqueObject", {"UniqueObject"}, {}},
        {"Wind", {"Wind", "ForceGrid"}, {}},
    };
    return categories;
}

// The order the tests run in, which is also the order of a class's rows.
constexpr const char* BrowserTestOrder[] = {"AI",         "Box2D",     "Animation",  "Behaviour", "Debug", "Rendering",
                                            "Events",     "Navigation", "Particles", "Properties", "Sound", "Spatial",
                                            "Time",       "Trigger",    "Wind",      "UniqueObject"};

// One match is enough. The name patterns are tried first, and the base classes are looked up only
// when no pattern fits: "NodeAnimator" already fits Animation through "Animat".
bool browserFits(const BrowserCategory& category, KRN::FixedSymbol className)
{
    for (const char* pattern : category.patterns)
        if (KRN::StringUtils::contains(className.c_str(), pattern))
            return true;
    for (const char* base : category.bases)
        if (KRN::ComponentManager::implements(className, KRN::FixedSymbolize(base), true))
            return true;
    return false;
}

// browseComponents() dereferences the result without a test, so each name in BrowserTestOrder must
// exist in browserCategories(). A new category also needs an entry in that order, or no class is
// ever sorted into it.
const BrowserCategory* browserCategory(const char* name)
{
    for (const BrowserCategory& category : browserCategories())
        if (std::strcmp(category.name, name) == 0)
            return &category;
    return nullptr;
}

// Null while no GUIManager exists, so each caller tests the result before using it.
KRN::GUIManager* browserGui() { return ::Singleton<KRN::GUIManager>::exists() ? the<KRN::GUIManager>() : nullptr; }

} // namespace

NodeBrowserController::NodeBrowserController(Controls::Base* parent)
{
    m_popUp = dynamic_cast<Controls::PopUpWindow*>(parent);
    if (!m_popUp) {
        m_popUp = new Controls::PopUpWindow(parent->GetCanvas());
        m_popUp->SetHidden(true);
        m_popUp->SetShowTitle(false);
        m_popUp->Dock(Pos::None);
        m_popUp->SetSize(220, 300);
    }
    m_addNode = new Controls::Button(m_popUp);
    m_addNode->SetText("Add Node");
    m_addNode->Dock(Pos::Top);
    m_addComponent = new Controls::Button(m_popUp);
    m_addComponent->SetText("Add Component");
    m_addComponent->Dock(Pos::Bottom);
    m_stack = new Controls::StackBox(m_popUp);
    m_stack->Dock(Pos::Fill);
    // setSelection() and getSelection() both deal with a single row.
    m_stack->SetAllowMultiSelect(false);
    m_stack->GetScrollControl()->SetAutoHideBars(false);

    m_componentsPopUp = new Controls::PopUpWindow(m_popUp->GetCanvas());
    m_componentsPopUp->SetTitle("Components");
    // Direction 2: to the right of the button.
    m_componentsPopUp->SetTarget(m_addComponent, 2);
    m_componentsPopUp->Dock(Pos::None);
    m_componentsPopUp->SetHidden(true);
    m_componentsPopUp->SetSize(200, 400);
    // The pop-up is kept in a member and shown again by OnComponentPanelShow(), so closing it must
    // not delete it.
    m_componentsPopUp->SetDeleteOnClose(false);
    m_categoryList = new Controls::ListBox(m_componentsPopUp);
    m_categoryList->Dock(Pos::Fill);

    m_addComponent->onPress.Add(this, &NodeBrowserController::OnComponentPanelShow);
    m_addNode->onPress.Add(this, &NodeBrowserController::OnNodeAdd);
}

// Only the maps are emptied here; no widget is deleted.
NodeBrowserController::~NodeBrowserController()
{
    m_categoryPopUps.clear();
    m_categoryLists.clear();
}

// Looks the handle up on every call instead of keeping a pointer, so callers have to test for null
// each time.
KRN::Node* NodeBrowserController::browsedNode() const { return KRN::NodeManager::getNode(m_node); }

Controls::CachedListBox* NodeBrowserController::categoryListOf(KRN::Symbol category)
{
    ensureCatalogue();
    const auto found = m_categoryLists.find(category);
    return found != m_categoryLists.end() ? found->second : nullptr;
}

Controls::PopUpWindow* NodeBrowserController::categoryPopUp(KRN::Symbol category)
{
    ensureCatalogue();
    const auto found = m_categoryPopUps.find(category);
    return found != m_categoryPopUps.end() ? found->second : nullptr;
}

void NodeBrowserController::browseComponents()
{
    // Set before anything else, because addRow() and categoryPopUp() below call ensureCatalogue().
    // With the flag still false they would start this build again without end.
    m_catalogueBuilt = true;
    m_categoryList->Clear();
    // The category pop-ups hang on the canvas, so clearing the list does not remove them. They are
    // queued for deletion before the maps drop the pointers to them.
    for (auto& [name, popUp] : m_categoryPopUps)
        popUp->DelayedDelete();
    m_categoryPopUps.clear();
    m_categoryLists.clear();

    // Abstract classes are left out because they cannot be instantiated, and names without class
    // info have nothing to add.
    std::vector<KRN::FixedSymbol> classes;
    for (const auto& [name, info] : KRN::ComponentManager::nameMap())
        if (info && !KRN::ComponentManager::isAbstract(info->type))
            classes.push_back(name);
    // strcmp orders by byte value, so capitals come before lower-case letters. Rows are appended
    // in this order, which leaves every list sorted without sorting each one.
    std::sort(classes.begin(), classes.end(),
              [](KRN::FixedSymbol a, KRN::FixedSymbol b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });

    // The sublists must exist before the first class row is added: addRow() puts a class into the
    // main list when it finds no list for the category.
    for (const BrowserCategory& category : browserCategories())
        addSublist(m_categoryList, KRN::Symbolize(category.name));
    addSublist(m_categoryList, KRN::Symbolize(Separator));
    addSublist(m_categoryList, KRN::Symbolize("All"));
    addSublist(m_categoryList, KRN::Symbolize(Separator));

    // A class gets one row per category it fits. "DebugRenderer", for example, gets a row under
    // Debug and one under Rendering by its name, and then one under "All".
    for (KRN::FixedSymbol className : classes) {
        bool listed = false;
        for (const char* name : BrowserTestOrder)
            if (browserFits(*browserCategory(name), className)) {
                addRow(KRN::Symbolize(name), className.c_str());
                listed = true;
            }
        // The empty symbol sends the row straight into the main list. As all sublist rows were
        // added earlier, such classes end up below the second separator.
        if (!listed)
            addRow(KRN::Symbol(), className.c_str());
        addRow(KRN::Symbolize("All"), className.c_str());
    }

    // The filter box is a child of the "All" pop-up, which every rebuild replaces, so the box has
    // to be made anew each time.
    Controls::PopUpWindow* all = categoryPopUp(KRN::Symbolize("All"));
    m_filter = new Controls::TextBox(all);
    // The handlers are attached after this text is set, so the word "filter" does not itself
    // filter the list.
    m_filter->SetText("filter", false);
    m_filter->Dock(Pos::Top);
    m_filter->SetSelectAllOnFocus(true);
    m_filter->onTextChanged.Add(this, &NodeBrowserController::OnFilterEdited);
    m_filter->onReturnPressed.Add(this, &NodeBrowserController::OnFilterEdited);
}

// The list must really be a ListBox, since the cast below is unchecked. UserData receives the
// symbol's own text pointer rather than a copy, so that text has to outlive the row and the class
// list.
void NodeBrowserController::addSublist(Controls::Base* list, KRN::Symbol category)
{
    auto* listBox = static_cast<Controls::ListBox*>(list);
    Controls::Layout::TableRow* row = listBox->AddItem(category.c_str(), category.c_str());
    // A separator stops here: it gets no handler, pop-up or map entry, so selecting it opens
    // nothing and the same text can be added twice.
    if (std::strcmp(category.c_str(), Separator) == 0)
        return;
    row->onRowSelected.Add(this, &NodeBrowserController::onGroupSelected);
    row->UserData = const_cast<char*>(category.c_str());
    auto* popUp = new Controls::PopUpWindow(m_popUp->GetCanvas());
    popUp->SetTitle(category.c_str());
    // The target is the whole category list and not the row, so all category pop-ups open at the
    // same place. onGroupSelected() therefore hides the others before showing one.
    popUp->SetTarget(m_categoryList, 2);
    popUp->Dock(Pos::None);
    popUp->SetHidden(true);
    popUp->SetSize(200, 300);
    popUp->SetDeleteOnClose(false);
    auto* classes = new Controls::CachedListBox(popUp);
    classes->Dock(Pos::Fill);
    classes->UserData = const_cast<char*>(category.c_str());
    m_categoryPopUps[category] = popUp;
    m_categoryLists[category] = classes;
}

// An empty category, or one without a list, falls back to the main category list. The class name
// is also the row's name, which OnComponentSelected() uses to look the class up.
Controls::Layout::TableRow* NodeBrowserController::addRow(KRN::Symbol category, const char* className)
{
    Controls::ListBox* list = m_categoryList;
    if (!category.empty())
        if (Controls::CachedListBox* own = categoryListOf(category))
            list = own;
    Controls::Layout::TableRow* row = list->AddItem(className, className);
    row->onRowSelected.Add(this, &NodeBrowserController::OnComponentSelected);
    return row;
}

// Hides every category pop-up first, so at most one is left open. A null row therefore just closes
// them all.
void NodeBrowserController::onGroupSelected(Controls::Base* row)
{
    for (auto& [name, popUp] : m_categoryPopUps)
        popUp->SetHidden(true);
    // addSublist() gave the row the category's text as its name, so the symbol for that name is
    // the key in the pop-up map.
    if (Controls::PopUpWindow* popUp = row ? categoryPopUp(KRN::FindSymbol(row->GetName().c_str())) : nullptr)
        popUp->SetHidden(false);
}

void NodeBrowserController::OnComponentPanelShow(Controls::Base*)
{
    ensureCatalogue();
    m_componentsPopUp->SetHidden(false);
}

// Some six hundred rows: made when first shown, not with every editor GUI.
void NodeBrowserController::ensureCatalogue()
{
    if (!m_catalogueBuilt)
        browseComponents();
}

// Runs on each text change and on Return. It narrows only the "All" list; the category lists keep
// all their rows.
void NodeBrowserController::OnFilterEdited(Controls::Base* control)
{
    auto* box = dynamic_cast<Controls::TextBox*>(control);
    Controls::CachedListBox* all = categoryListOf(KRN::Symbolize("All"));
    if (box && all)
        all->Filter(box->GetText(), 0);
}

void NodeBrowserController::browse(KRN::Node* node)
{
    m_stack->Clear();
    m_node = node ? node->handle : KRN::PoolHandle();
    if (node) {
        // This is a copy, so sorting it leaves the node's own component order untouched.
        std::vector<KRN::Component*> components = node->components();
        // The stable sort keeps components of the same class in the node's order: Zone, Agent 1,
        // Agent 2 becomes Agent 1, Agent 2, Zone.
        std::stable_sort(components.begin(), components.end(), [](const KRN::Component* a, const KRN::Component* b) {
            return strcasecmp(a->className().c_str(), b->className().c_str()) < 0;
        });
        for (KRN::Component* component : components)
            addItem(component);
    }
    Controls::Layout::Table* table = m_stack->GetTable();
    table->QuickLayout();
    table->SetSizeToContents(true);
    m_stack->Invalidate();
}

Controls::Layout::TableRow* NodeBrowserController::addItem(KRN::Component* component)
{
    // A component of class Zone named "door" reads Zone "door", and an unnamed one just Zone. The
    // row's name stays the bare class, which is what setSelection() compares.
    String text = component->className().c_str();
    if (!component->name().empty())
        text += " \"" + String(component->name().c_str()) + "\"";
    Controls::Layout::TableRow* row = m_stack->AddItem(text, component->className().c_str());
    // The component by its handle: the game or an undo may free it while listed.
    static_assert(sizeof(void*) >= sizeof(KRN::PoolHandle));
    // Only the handle's bits travel in the pointer, which must never be dereferenced.
    // OnComponentRemoved() reverses the cast.
    row->UserData = reinterpret_cast<void*>(uintptr_t(component->handle.value()));
    if (auto* view = dynamic_cast<Controls::StackableView*>(row))
        view->onRowToRemove.Add(this, &NodeBrowserController::OnComponentRemoved);
    return row;
}

void NodeBrowserController::OnComponentSelected(Controls::Base* row)
{
    KRN::Node* node = browsedNode();
    if (!row || !node)
        return;
    const KRN::ComponentInfo* info = KRN::ComponentManager::getInfo(KRN::FixedSymbolize(row->GetName().c_str()));
    if (!info)
        return;
    // Filled by the dependency check. When it fails nothing is added, and the user has to add the
    // listed classes first.
    std::vector<KRN::FixedSymbol> missing;
    if (KRN::ComponentManager::checkDependencies(info->type, node, &missing)) {
        KRN::NodeUtils::addComponent(node, info->type);
        // The name database is brought up to date before the widgets browse the selection again.
        KRN::NameDatabase::updateNode(node);
        if (::Singleton<KRN::WidgetManager>::exists())
            the<KRN::WidgetManager>()->browseSelection();
        return;
    }
    for (KRN::FixedSymbol required : missing) {
        char text[2048];
        // snprintf cuts an overlong message to the buffer and still terminates it.
        std::snprintf(text, sizeof text, "'%s' depends on component '%s', add that one first!", row->GetName().c_str(),
                      required.c_str());
        if (KRN::GUIManager* gui = browserGui())
            gui->notify(KRN::WarnLevel::Error, text, node);
    }
}

void NodeBrowserController::OnComponentRemoved(Controls::Base* row)
{
    KRN::Node* node = browsedNode();
    KRN::Component* component =
        row ? KRN::ComponentManager::resolveHandle(KRN::PoolHandle(uint64_t(uintptr_t(row->UserData)))) : nullptr;
    // A handle that resolves is not enough: the component may already be freed, or may belong to a
    // node other than the browsed one. In those cases nothing is removed and only the list is
    // rebuilt.
    if (node && component && component->state() != KRN::Component::Free && component->owner() == node) {
        KRN::NodeUtils::removeComponent(node, component);
        KRN::NameDatabase::updateNode(node);
        if (::Singleton<KRN::WidgetManager>::exists())
            if (Controls::PropertyInspectorTree* inspector = the<KRN::WidgetManager>()->inspector())
                inspector->m_BrowsePending = true;
    }
    KRN::GUIManager* gui = browserGui();
    // Runs even when nothing was removed, so outdated rows disappear. It follows the current
    // selection, which may differ from the browsed node, and empties the list without a GUI. The
    // passed row belongs to the stack cleared here, so it must not be used afterwards.
    browse(gui ? gui->objectSelection().firstObject() : nullptr);
}

void NodeBrowserController::OnNodeAdd(Controls::Base*)
{
    KRN::Node* node = KRN::NodeUtils::createEmptyNode("NewNode", KRN::SceneManager::levelScope());
    if (!node)
        return;
    node->callInit(nullptr);
    KRN::GUIManager* gui = browserGui();
    // Stays null outside isolation mode, and also when the isolation root no longer resolves; the
    // node then becomes a root node.
    KRN::Node* root = nullptr;
    if (gui && gui->objectSelection().isolationMode())
        root = KRN::NodeManager::getNode(gui->objectSelection().isolationRoot);
    if (root) {
        // Inside the isolation root the new node takes over the layer in effect there, instead of
        // Main.
        root->addChild(node->handle);
        node->inheritLayer(root->effectiveLayer());
    } else {
        KRN::NodeManager::orderedRootNodes().push_back(node);
        node->setLayer(KRN::Layer::Main);
        node->inheritLayer(KRN::Layer::Main);
        // Keeps the layer in the saved definition equal to the one the node was just given.
        if (KRN::Node::Def* def = node->savedDef())
            def->layer = node->layer();
    }
    KRN::NameDatabase::addNode(node);
    if (gui)
        gui->objectSelection().selectObject(node);
}

// The first row with this class name wins when a node has several components of that class.
// Without a match the selection stays as it is.
void NodeBrowserController::setSelection(const String& name)
{
    for (Controls::Base* child : m_stack->GetTable()->GetChildren())
        if (auto* row = dynamic_cast<Controls::Layout::TableRow*>(child); row && row->GetName() == name) {
            m_stack->SelectRow(row);
            return;
        }
}

// Returns the shown text, so a named component comes back with its quoted name; without a
// selection the result is empty.
String NodeBrowserController::getSelection()
{
    Controls::Layout::TableRow* row = m_stack->GetSelectedRow();
    return row ? row->GetText(0) : String();
}

} // namespace Widgets::Controllers
