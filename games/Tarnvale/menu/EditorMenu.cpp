/*
 * Lets the player pick a package from one of two sliders and activates it for playing or editing.
 * On entry the offered packages are copied into m_packages and joined into one comma-separated
 * text, so a slider's value is an index into that vector. Slider and highlight events refresh the
 * author labels through markPackage. A selection goes from onSelected to choose, which closes the
 * menu, settles the savegame user and schedules the activation.
 */
#include "Tarnvale/menu/EditorMenu.h"

#include "components/flow/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "gameflow/PackageManager.h"
#include "gameflow/SavegameManager.h"
#include "networking/SteamClient.h"
#include "platform/os/System.h"
#include "ui/korred/root/GUIManager.h"

using namespace KRN;

namespace KorrinGames {

namespace {

LocalizedLabel* editorMenuLabel(Node* node)
{
    return node ? static_cast<LocalizedLabel*>(node->getComponentByType(LocalizedLabel::_info.type, false)) : nullptr;
}

} // namespace

// Must yield exactly one entry per package, in the order given, because an entry's position is
// later used as an index into m_packages. A friendly name "Sky,Cave" followed by a blank one of
// package "pkg" gives "Sky Cave, pkg, ".
std::string EditorMenu::sliderText(const std::vector<Package*>& packages)
{
    std::string text;
    for (const Package* package : packages) {
        std::string name = package->friendlyName.c_str();
        // A comma would split one name into two slider values.
        for (char& c : name)
            if (c == ',')
                c = ' ';
        if (name.find_first_not_of(" \t") == std::string::npos)
            name = package->name.c_str();
        // The last resort when both names are blank, so that the package still has a visible entry
        // and the later ones keep their positions.
        if (name.find_first_not_of(" \t") == std::string::npos)
            name = "?";
        text += name + ", ";
    }
    return text;
}

std::string EditorMenu::authorText(const Package& package)
{
    const std::string author = package.username.empty() ? std::string("Hollowfen") : package.username.c_str();
    std::string ascii;
    // The cast matters where char is signed: bytes from 128 up would be negative there and pass
    // the test. In UTF-8 a character outside ASCII consists of such bytes only, so it vanishes
    // whole: "Café" becomes "by Caf".
    for (const char c : author)
        if (static_cast<unsigned char>(c) < 128)
            ascii += c;
    return "by " + ascii;
}

// Null as soon as the panel, its "knobgroup", the named node or its ListOption is missing, so
// callers have to test the result.
ListOption* EditorMenu::option(const char* name) const
{
    Node* panel = mainNode();
    Node* group = panel ? panel->getChild(Symbolize("knobgroup"), false) : nullptr;
    Node* node = group ? group->getChild(Symbolize(name), false) : nullptr;
    return node ? node->getComponent<ListOption>() : nullptr;
}

int EditorMenu::packageIndex(FixedSymbol name) const
{
    for (size_t i = 0; i < m_packages.size(); ++i)
        if (m_packages[i]->name == name)
            return int(i);
    return -1;
}

void EditorMenu::onEnter()
{
    MenuState::onEnter();
    connectPanel();
    PackageManager* packages = Singleton<PackageManager>::instance();
    // Rebuilt on each entry together with the slider text, since the two must match position for
    // position.
    m_packages.clear();
    for (const Package* package : packages->offeredPackages())
        m_packages.push_back(const_cast<Package*>(package));
    const std::string text = sliderText(m_packages);
    List* l = list();
    if (l)
        l->activateNotch(0);
    Package* master = packages->master();
    // Editing starts on the tutorial package if it is on the list, else on the master package.
    // Both are only defaults: a last edited package that is still offered wins.
    const FixedSymbol tutorial = FixedSymbolize("editor_tutorial_01_base");
    const int tutorialIndex = packageIndex(tutorial);
    Package* defaultEdit = tutorialIndex >= 0 ? m_packages[size_t(tutorialIndex)] : master;
    // A package remembered from a test run is not on the list.
    auto offeredOr = [packages](Package* remembered, Package* otherwise) {
        return remembered && packages->offered(*remembered) ? remembered : otherwise;
    };
    Package* lastPlayed = offeredOr(packages->lastActivePackage(), master);
    Package* lastEdited = offeredOr(packages->lastEditedPackage(), defaultEdit);
    const std::pair<const char*, Package*> sliders[] = {{"playScene", lastPlayed}, {"editScene", lastEdited}};
    EventManager* events = Singleton<EventManager>::instance();
    for (const auto& [name, package] : sliders) {
        ListOption* slider = option(name);
        if (!slider || !slider->label())
            continue;
        // The order counts: the text holds the values, one of them is then selected by index, and
        // markPackage reads the selected value to find the author.
        slider->label()->setText(text);
        slider->retrieveSliderOptions();
        slider->selectSliderValue(package ? packageIndex(package->name) : -1);
        markPackage(slider);
        if (Event* e = events->getEvent(slider->owner(), "onNewHighlighted")) {
            e->connectMethod<EditorMenu, &EditorMenu::onListOptionHighlighted>(this);
            events->addSubscriber(this, e);
        }
    }
    // Slider moves are reported on the list's node, not on the slider's, so one handler serves
    // both sliders and asks the list which option is active.
    if (l && l->owner())
        for (const char* name : {"sliderL", "sliderR"})
            if (Event* e = events->getEvent(l->owner(), name)) {
                e->connectMethod<EditorMenu, &EditorMenu::onListOptionChanged>(this);
                events->addSubscriber(this, e);
            }
    if (!Singleton<SteamClient>::exists() || !Singleton<SteamClient>::instance()->initialised()) {
        Node* group = mainNode() ? mainNode()->getChild(Symbolize("knobgroup"), false) : nullptr;
        if (LocalizedLabel* label = editorMenuLabel(group ? group->getChild(Symbolize("steamWorkshopLabel"), false) : nullptr))
            label->setText("EDIT EXISTING LEVELS & MAKE NEW ONES");
        if (LocalizedLabel* label = editorMenuLabel(group ? group->getChild(Symbolize("steamWorkshop"), false) : nullptr))
            label->setText("BELOW");
        // Without the workshop browser its row is only the caption's end:
        // nothing to choose there, so the highlight starts on playing.
        if (ListOption* workshop = option("steamWorkshop"); workshop && workshop->enabled()) {
            events->emitNodeEvent(workshop->owner(), "disable", workshop);
            workshop->setEnabled(false);
        }
        // Replaces the notch 0 activated above; index 1 is the play slider, as onSelected counts
        // the options.
        if (l)
            l->activateNotch(1);
    }
}

void EditorMenu::onExit()
{
    if (List* l = list())
        l->activateNotch(0);
    disconnectPanel();
    // disconnectPanel drops only the panel's "selected" and "highlighted"; this also removes the
    // slider and list subscriptions made in onEnter.
    if (Singleton<EventManager>::exists())
        Singleton<EventManager>::instance()->unsubscribeAll(this);
    MenuState::onExit();
}

void EditorMenu::markPackage(ListOption* slider)
{
    if (!slider || !slider->owner())
        return;
    // An index outside the list, such as -1 for no value, leaves the author label as it was.
    const int32_t index = slider->sliderValue();
    if (index < 0 || size_t(index) >= m_packages.size())
        return;
    // The slider's node name decides which of the two author labels, both siblings of the slider,
    // is written.
    const bool edit = slider->owner()->name() == Symbolize("editScene");
    Node* group = slider->owner()->parent();
    Node* labelNode = group ? group->getChild(Symbolize(edit ? "editSceneAuthorLabel" : "playSceneAuthorLabel"), false)
                            : nullptr;
    if (LocalizedLabel* label = editorMenuLabel(labelNode)) {
        label->setText(authorText(*m_packages[size_t(index)]));
        // Beside its slider's row, wherever the list laid the row out.
        labelNode->setPosition(V2f(labelNode->position().x, slider->owner()->position().y));
        labelNode->setDirty();
        labelNode->setBoundingBoxDirty(true, true);
    }
}

void EditorMenu::onListOptionChanged(void*)
{
    if (const List* l = list())
        markPackage(l->getActiveNotch());
}

// Refreshes the slider that is not highlighted: the play label while "editScene" is highlighted,
// the edit label in every other case.
void EditorMenu::onListOptionHighlighted(void*)
{
    const List* l = list();
    const ListOption* highlighted = l ? l->getActiveNotch() : nullptr;
    const bool editHighlighted = highlighted && highlighted->owner() &&
                                 highlighted->owner()->name() == Symbolize("editScene");
    markPackage(option(editHighlighted ? "playScene" : "editScene"));
}

Package* EditorMenu::chosenPackage() const
{
    const List* l = list();
    const int32_t v = l ? l->sliderValue() : -1;
    return v >= 0 && size_t(v) < m_packages.size() ? m_packages[size_t(v)] : nullptr;
}

// Activates the highlighted slider's package. Editing runs without a savegame user and turns the
// GUI on; playing keeps the current user or sets one.
void EditorMenu::choose(bool edit)
{
    Package* package = chosenPackage();
    if (!package) {
        // The slider names no package: nothing to activate, the menu stays.
        if (List* l = list())
            l->unselectNotch();
        return;
    }
    // The deferred call gets a copy of the name, not the pointer, so it depends neither on this
    // menu's list nor on the package object staying where it is.
    const FixedSymbol name = package->name;
    close();
    showOverlay();
    SavegameManager* saves = Singleton<SavegameManager>::instance();
    if (edit) {
        if (!saves->user().empty()) {
            // Saved while the user is still set; clearing the user first would leave the progress
            // without its owner.
            saves->saveProgress(nullptr);
            saves->setUser(FixedSymbol());
        }
        Singleton<GUIManager>::instance()->setActive(true);
    } else if (!saves->user().empty()) {
        saves->saveProgress(nullptr);
    } else {
        // Playing without a user takes the system's user name.
        saves->setUser(FixedSymbolize(System::username().c_str()));
    }
    // Runs from the task manager instead of inside this selection handler, after the menu has been
    // told to close and the overlay is up.
    scheduleNow([name] { Singleton<PackageManager>::instance()->activate(name, true); });
}

void EditorMenu::onSelected(void*)
{
    List* l = list();
    if (!l)
        return;
    // The cases follow the order of the options in the list: workshop, play, edit, back. The
    // workshop case stays in this menu, so it releases the selection itself.
    switch (l->activeNotch) {
    case 0:
        if (Singleton<SteamClient>::exists())
            Singleton<SteamClient>::instance()->openWorkshopBrowser();
        l->unselectNotch();
        break;
    case 1: choose(false); break;
    case 2: choose(true); break;
    case 3: back(); break;
    default: break;
    }
}

} // namespace KorrinGames
