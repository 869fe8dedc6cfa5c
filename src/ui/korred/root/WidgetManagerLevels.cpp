// The editor's levels, packages and workshop: the Levels pop-up's lists, the
// "New Level" and "New Scene" dialogs and publishing the active package.
#include "ui/korred/root/WidgetManager.h"

#include "core/EventManager.h"
#include "core/tasks/TaskManager.h"
#include "gameflow/GameStateManager.h"
#include "gameflow/LevelCollection.h"
#include "gameflow/PackageManager.h"
#include "networking/SteamClient.h"
#include "platform/os/File.h"
#include "platform/os/System.h"
#include "ui/korred/root/GUIManager.h"
#include "utils/PathUtils.h"
#include "utils/XmlUtils.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/ListBox.h"
#include "widgets/Controls/MenuItem.h"
#include "widgets/Controls/RadioButtonController.h"
#include "widgets/Controls/Table.h"
#include "widgets/Controls/TextBox.h"
#include "widgets/Controls/WindowControl.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace KRN {

namespace {

std::string levelsLowerCase(const char* text)
{
    std::string lower = text ? text : "";
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A modal dialog in the middle of the canvas, deleted when closed.
Widgets::Controls::WindowControl* levelsDialog(Widgets::Controls::Canvas* canvas, const char* title, int height)
{
    using namespace Widgets;
    auto* window = new Controls::WindowControl(canvas);
    window->SetTitle(title);
    window->SetName(title);
    window->SetSize(256, height);
    window->SetPos(int(canvas->Width() * 0.5 - 128), int(canvas->Height() * 0.5 - 128));
    window->DeleteOnClose = true;
    window->DisableResizing();
    window->MakeModal(false);
    return window;
}

Widgets::Controls::Label* levelsLabel(Widgets::Controls::Base* parent, const char* text)
{
    auto* label = new Widgets::Controls::Label(parent);
    label->SetText(text);
    label->Dock(Widgets::Pos::Top);
    return label;
}

// A dialog's name box (all selected when it takes the focus) and its
// button, both confirming through the handler; each carries the name box as
// its user data.
template <class H>
Widgets::Controls::TextBox* levelsNameAndButton(Widgets::Controls::Base* dialog, const char* text, const char* label,
                                                H* handler, void (H::*confirm)(Widgets::Controls::Base*))
{
    using namespace Widgets;
    auto* name = new Controls::TextBox(dialog);
    name->SetText(text);
    name->SetSelectAllOnFocus(true);
    name->Dock(Pos::Top);
    name->UserData = name;
    name->onReturnPressed.Add(handler, confirm);
    auto* button = new Controls::Button(dialog);
    button->SetText(label);
    button->Dock(Pos::Top);
    button->UserData = name;
    button->onPress.Add(handler, confirm);
    return name;
}

// The first dialog of that name on the canvas closes (and so goes).
void levelsCloseDialog(Widgets::Controls::Canvas* canvas, const char* name)
{
    if (auto* dialog = dynamic_cast<Widgets::Controls::WindowControl*>(canvas->FindChildByName(name, true)))
        dialog->Close();
}

void levelsSchedule(FixedSymbol state)
{
    the<TaskManager>()->addTask(
        0.0f,
        Task1<void, FixedSymbol>::createTask<GameStateManager, &GameStateManager::loadLevel>(the<GameStateManager>(),
                                                                                             state),
        true, false);
}

void levelsError(const char* format, const std::string& name)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, name.c_str());
    the<GUIManager>()->notify(WarnLevel::Error, text);
}

} // namespace

void WidgetManager::onLoadLevel(Widgets::Controls::Base*)
{
    Widgets::Controls::Layout::TableRow* row = m_levelList ? m_levelList->GetSelectedRow() : nullptr;
    if (!row)
        return;
    // Not inside the GUI's event: the load would delete the list under it.
    levelsSchedule(FixedSymbolize(row->GetText(0).c_str()));
}

void WidgetManager::onLoadPackage(Widgets::Controls::Base*)
{
    Widgets::Controls::Layout::TableRow* row = m_packageList ? m_packageList->GetSelectedRow() : nullptr;
    if (!row)
        return;
    PackageManager* packages = the<PackageManager>();
    if (Package* package = packages->package(FixedSymbolize(row->GetName().c_str())))
        packages->activate(package, true);
}

void WidgetManager::refreshLevelList()
{
    if (!m_levelList)
        return;
    m_levelList->Clear();
    if (!Singleton<GameStateManager>::exists())
        return;
    std::vector<std::string> names;
    for (FixedSymbol name : the<GameStateManager>()->levelNames())
        names.emplace_back(name.c_str());
    // Stable: of names equal but for case the first registered stays.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return levelsLowerCase(a.c_str()) < levelsLowerCase(b.c_str());
    });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) {
                                return levelsLowerCase(a.c_str()) == levelsLowerCase(b.c_str());
                            }),
                names.end());
    for (const std::string& name : names)
        m_levelList->AddItem(name, "", 0);
}

void WidgetManager::refreshPackageList()
{
    if (!m_packageList)
        return;
    m_packageList->Clear();
    // Shipped, then subscribed, then the user's own.
    auto pass = [](const Package& p) { return p.editable ? 2 : p.workshopId != 0 ? 1 : 0; };
    bool own = false;
    for (const auto& entry : the<PackageManager>()->packages())
        own = own || pass(entry.second) == 2;
    // Without it, work saved into an own package could not be reached after
    // a restart, which starts in the shipped package again.
    if (m_packagesButton)
        m_packagesButton->SetHidden(!own);
    for (int wanted = 0; wanted < 3; ++wanted)
        for (const Package* offered : the<PackageManager>()->offeredPackages()) {
            const Package& package = *offered;
            if (pass(package) != wanted)
                continue;
            Widgets::Controls::Layout::TableRow* row =
                m_packageList->AddItem(package.friendlyName.c_str(), package.name.c_str(), 0);
            row->SetToolTip(wanted == 0 ? Widgets::String("Built-in package")
                                        : "Package by " + Widgets::String(package.username.c_str()));
        }
}

void WidgetManager::showNewLevelDialog()
{
    using namespace Widgets;
    if (!m_canvas)
        return;
    Controls::WindowControl* dialog = levelsDialog(m_canvas, "New Level", 200);
    levelsLabel(dialog, "Chose template");

    auto* kinds = new Controls::RadioButtonController(dialog);
    // The templates are the project's own, whichever package is active.
    char folder[512];
    std::snprintf(folder, sizeof folder, "%slevels/templates", System::projectResourcePath().c_str());
    std::vector<std::string> files;
    File::listFiles(files, folder, ".desc.xml");
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        kinds->AddOption(file.substr(0, file.find('.')));
    kinds->SetName("levelKindSelector");
    kinds->SizeToChildren();
    kinds->Dock(Pos::Top);

    levelsLabel(dialog, "Filename");
    levelsNameAndButton(dialog, "Levelname", "Ok", &m_levelPanelHandler, &LevelPanelHandler::onNewLevel);
}

void WidgetManager::onNewLevel(Widgets::Controls::Base* control)
{
    using namespace Widgets;
    if (!m_canvas || !control)
        return;
    auto* box = dynamic_cast<Controls::TextBox*>(static_cast<Controls::Base*>(control->UserData));
    const std::string name = box ? box->GetText() : String();
    auto* kinds = dynamic_cast<Controls::RadioButtonController*>(m_canvas->FindChildByName("levelKindSelector", true));
    const std::string templateName = kinds ? kinds->GetSelectedName() : String();
    levelsCloseDialog(m_canvas, "New Level");

    // A name that is no plain file name, or that a level of the package
    // already has, would copy nothing or copy over that level's files.
    PackageManager* packages = the<PackageManager>();
    Package* package = packages->activePackage();
    const std::string folder = packages->currentDataFolder().c_str();
    const bool taken = package && (std::any_of(package->levels.begin(), package->levels.end(),
                                               [&](FixedSymbol level) { return name == level.c_str(); }) ||
                                   File::exists((folder + "levels/" + name + ".desc.xml").c_str()));
    if (!package || name.empty() || !PathUtils::isPlainName(name.c_str()) || taken ||
        !LevelCollection::createNewLevel(templateName.c_str(), name.c_str())) {
        levelsError("cannot create level %s", name);
        return;
    }

    std::string kind = templateName;
    char path[2048] = {};
    std::snprintf(path, sizeof path, "%slevels/%s.desc.xml", folder.c_str(), name.c_str());
    TiXmlDocument descriptor;
    // A user's package is outside input: a malformed descriptor is reported, not fatal.
    const bool read = packages->isCorePackageActive() ? XmlUtils::loadDocument(descriptor, path, true)
                                                      : XmlUtils::loadDocumentFromSaveData(descriptor, path, true);
    if (read)
        if (const TiXmlElement* root = descriptor.RootElement())
            if (const TiXmlElement* element = root->FirstChildElement("kind"))
                if (const char* value = element->Attribute("value"))
                    kind = value;

    packages->save(packages->activePackage());
    the<GameStateManager>()->loadGameStates();
    levelsSchedule(FixedSymbolize((kind + "." + name).c_str()));
}

void WidgetManager::showNewPackageNameDialog()
{
    using namespace Widgets;
    ++m_newPackageNameRequests;
    if (!m_canvas)
        return;
    Controls::WindowControl* dialog = levelsDialog(m_canvas, "New Scene", 134);
    levelsLabel(dialog, "Filename");
    // The dialog's one field: typing goes there at once (replacing the
    // proposed name, which the focus selects).
    levelsNameAndButton(dialog, "new scene name", "Save", &m_packagesPanelHandler, &PackagesPanelHandler::onNewPackage)
        ->Focus();
}

void WidgetManager::onNewPacakge(const Widgets::String& name)
{
    if (m_canvas)
        levelsCloseDialog(m_canvas, "New Scene");
    PackageManager* packages = the<PackageManager>();
    Package* copy = packages->copyActive(name.c_str());
    // Saving now would write into the package that may not be changed.
    if (!copy) {
        levelsError("cannot create package %s", name);
        return;
    }
    packages->activate(copy, false);
    the<GameStateManager>()->saveCurrentLevel();
    refreshPackageList();
}

void WidgetManager::publish()
{
    // Refused at once: the store has said why, and no answer will come.
    if (!the<SteamClient>()->publishPackage(the<PackageManager>()->activePackage()))
        return;
    if (m_publish) {
        m_publish->SetDisabled(true);
        m_publish->SetHidden(true);
    }
    the<GUIManager>()->notify(WarnLevel::Note, "Uploading to Steam Workshop");
}

void WidgetManager::onSteamUploadComplete(void*)
{
    if (m_publish) {
        m_publish->SetDisabled(false);
        m_publish->SetHidden(false);
    }
    the<GUIManager>()->notify(WarnLevel::Note, "Upload complete");
}

void WidgetManager::connectWorkshop(bool on)
{
    if (!Singleton<EventManager>::exists())
        return;
    EventManager* events = the<EventManager>();
    const Symbol name = Symbolize("SteamPublished");
    Event* published = on ? events->getEvent(name) : events->findEvent(name);
    if (!published)
        return;
    if (on) {
        published->connectMethod<WidgetManager, &WidgetManager::onSteamUploadComplete>(this);
        events->addSubscriber(this, published);
    } else {
        published->disconnect(this);
        events->removeSubscriber(this, published);
    }
}

} // namespace KRN
