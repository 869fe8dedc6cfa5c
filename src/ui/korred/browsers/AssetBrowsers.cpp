/*
 * Offers the loaded materials, textures and sounds as pick lists in pop-ups, built on one shared
 * base. Refresh() empties the list, asks the subclass for the names, lets it build a row for each
 * and then calls its AfterRows() hook. Row picks and the closing of the pop-up are passed on
 * through onChanged and onClosed. A controller deletes itself when its list is deleted, so it has
 * to be created with new and ended through DelayedDelete(). The sound browser also owns a channel,
 * which it stops when it is hidden or goes away.
 */
#include "ui/korred/browsers/AssetBrowsers.h"

#include "audio/Sound.h"
#include "audio/SoundChannel.h"
#include "audio/SoundManager.h"
#include "base/Singleton.h"
#include "graphics/MaterialManager.h"
#include "graphics/TextureManager.h"
#include "ui/korred/widget-extensions/Controls/Viewers.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/Canvas.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ImagePanel.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"

#include <algorithm>
#include <cstring>

namespace Widgets::Controllers {

namespace {

// Byte order, as strcmp compares.
template <class Manager>
std::vector<std::string> assetBrowserNames()
{
    std::vector<std::string> names;
    for (const auto& entry : Singleton<Manager>::instance()->resources())
        names.emplace_back(entry.first.c_str());
    // Upper case sorts before lower case in this order, so "Zinc" comes ahead of "apple".
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

constexpr int assetBrowserPlayIcon = 6;
constexpr int assetBrowserKeep = Pos::KeepWidth | Pos::KeepHeight;

} // namespace

String ShortResourceLabel(const String& name)
{
    if (name.size() <= 20)
        return name;
    // The result is 25 characters long whatever the input: 10 + 5 + 10. A name of 21 characters
    // therefore grows by four and loses just its eleventh.
    return name.substr(0, 10) + " ... " + name.substr(name.size() - 10);
}

void ToggleSoundPreview(KRN::SoundChannel& channel, const std::string& name)
{
    KRN::Sound* sound = Singleton<KRN::SoundManager>::instance()->get(KRN::FixedSymbolize(name.c_str()));
    if (channel.isPlaying()) {
        // Taken before stop(), while the channel still holds the playing sound. The comparison
        // uses the name of the sound that was found, not the requested one, so a name that falls
        // back to the default sound can also be toggled off.
        const bool same = sound && std::strcmp(channel.soundName().c_str(), sound->name().c_str()) == 0;
        channel.stop();
        if (same)
            return;
    }
    channel.stop();
    if (sound)
        sound->play(&channel, false);
}

// AssetBrowserController

AssetBrowserController::AssetBrowserController(Controls::Base* target) : m_target(target)
{
    m_popUp = new Controls::PopUpWindow(target->GetCanvas());
    m_popUp->SetTarget(target, Pos::Bottom);
    m_popUp->SetHidden(true);
    m_popUp->SetShowTitle(false);
    m_popUp->Dock(Pos::None);
    m_popUp->SetSize(220, 300);
    m_popUp->onClosed.Add(this, &AssetBrowserController::OnClosed);

    m_list = new Controls::CachedListBox(m_popUp);
    m_list->Dock(Pos::Fill);
    m_list->SetAllowMultiSelect(false);
    m_list->GetTable()->SetColumnCount(2);
    // The list goes only with the pop-up's real deletion, after the click
    // that queued it has been handled.
    m_list->onDeleted.Add(this, &AssetBrowserController::OnListDeleted);
}

AssetBrowserController::~AssetBrowserController() = default;

// Nothing may touch the controller after this. The destructor is virtual, so the subclass part is
// torn down too, including the sound browser's channel.
void AssetBrowserController::OnListDeleted(Controls::Base*) { delete this; }

void AssetBrowserController::SetName(const String& name) { m_popUp->SetName(name); }

void AssetBrowserController::SetTarget(Controls::Base* target, int direction)
{
    m_target = target;
    m_popUp->SetTarget(target, direction);
}

void AssetBrowserController::Refresh()
{
    m_list->Clear();
    // ResourceNames() and AddRow() are pure virtual in this class, so Refresh() cannot run from
    // its constructor; the list is filled after construction.
    for (const std::string& name : ResourceNames())
        AddRow(name);
    AfterRows();
    m_list->GetTable()->QuickLayout();
    m_list->onRowSelected.Add(this, &AssetBrowserController::OnChanged);
}

void AssetBrowserController::Filter(const String& text) { m_list->Filter(text, 0); }

void AssetBrowserController::SetSelection(const String& name)
{
    m_list->SelectRow(m_list->GetTable()->FindRow(name));
}

String AssetBrowserController::GetSelection()
{
    Controls::Layout::TableRow* row = m_list->GetSelectedRow();
    // With no row selected the result is an empty string.
    return row ? row->GetText(0) : String();
}

void AssetBrowserController::SetHidden(bool hidden) { m_popUp->SetHidden(hidden); }

void AssetBrowserController::DelayedDelete()
{
    // A repeated call does nothing once the pop-up is marked as deleted.
    if (!m_popUp->IsDeleted())
        m_popUp->DelayedDelete();
}

void AssetBrowserController::OnClosed(Controls::Base* control) { onClosed.Call(control); }

void AssetBrowserController::OnChanged(Controls::Base* control) { onChanged.Call(control); }

// MaterialBrowserController

MaterialBrowserController::MaterialBrowserController(Controls::Base* target) : AssetBrowserController(target) {}

std::vector<std::string> MaterialBrowserController::ResourceNames()
{
    return assetBrowserNames<KRN::MaterialManager>();
}

Controls::Layout::TableRow* MaterialBrowserController::AddItem(const std::string& name)
{
    // The label may be shortened, so the full name is passed separately as the row's name.
    Controls::Layout::TableRow* row = GetList()->AddItem(ShortResourceLabel(name), name, 0);
    if (Controls::Label* cell = row->GetCell(1)) {
        auto* viewer = new Controls::MaterialViewer(cell);
        viewer->SetMaterial(name.c_str());
        viewer->Dock(Pos::Right);
        cell->SetWidth(viewer->Width());
    }
    return row;
}

// TextureBrowserController

TextureBrowserController::TextureBrowserController(Controls::Base* target) : AssetBrowserController(target) {}

std::vector<std::string> TextureBrowserController::ResourceNames()
{
    return assetBrowserNames<KRN::TextureManager>();
}

Controls::Layout::TableRow* TextureBrowserController::AddRow(const std::string& name)
{
    Controls::Layout::TableRow* row = GetList()->AddItem(name, name, 0);
    Controls::Label* cell = row->GetCell(1);
    // A row without a second cell stays in the list, just without its picture.
    if (!cell)
        return row;
    auto* image = new Controls::ImagePanel(cell);
    image->SetImage(name);
    image->SetMargin(Margin(0, 8, 0, 0));
    image->SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    image->SetSize(40, 40);
    image->Dock(Pos::Left);
    // A cell sizes to its children without its padding: none above and below,
    // so the docked picture keeps its 40 pixels.
    const Padding padding = cell->GetPadding();
    cell->SetPadding(Padding(0, 0, padding.left, padding.right));
    // With 3 pixels of padding on either side, the 40-pixel picture makes the cell 46 wide. The
    // picture's own margin is not part of this sum.
    cell->SetWidth(image->Width() + padding.left + padding.right);
    row->SizeToContents();
    return row;
}

void TextureBrowserController::AfterRows() { GetList()->SizeToContents(); }

// SoundBrowserController

SoundBrowserController::SoundBrowserController(Controls::Base* target)
    : AssetBrowserController(target), m_channel(std::make_unique<KRN::SoundChannel>())
{
    GetList()->SetKeyboardInputEnabled(false);
}

SoundBrowserController::~SoundBrowserController()
{
    // A channel handle dropped while busy would let its sound play on.
    m_channel->stop();
}

std::vector<std::string> SoundBrowserController::ResourceNames() { return assetBrowserNames<KRN::SoundManager>(); }

Controls::Layout::TableRow* SoundBrowserController::AddItem(const std::string& name)
{
    Controls::Layout::TableRow* row = GetList()->AddItem(ShortResourceLabel(name), name, 0);
    if (Controls::Label* cell = row->GetCell(1)) {
        auto* play = new Controls::ImageButton(cell);
        // The button's name carries the full sound name to OnPlay(), which has nothing else to
        // tell the rows apart.
        play->SetName(name);
        play->SetIcon(assetBrowserPlayIcon);
        play->Dock(Pos::Right | assetBrowserKeep);
        play->SizeToContents();
        play->onPress.Add(this, &SoundBrowserController::OnPlay);
        cell->Dock(Pos::Fill);
    }
    return row;
}

String SoundBrowserController::GetSelection()
{
    Controls::Layout::TableRow* row = GetList()->GetSelectedRow();
    // Reads the row's name and not its text, because the text is the shortened label for names
    // over 20 characters.
    return row ? row->GetName() : String();
}

void SoundBrowserController::SetHidden(bool hidden)
{
    // Ends a preview whose stop button is about to vanish; showing the browser leaves the channel
    // alone.
    if (hidden)
        m_channel->stop();
    AssetBrowserController::SetHidden(hidden);
}

void SoundBrowserController::DelayedDelete()
{
    // The pop-up and this controller go at a later pass, so waiting for the destructor would let
    // the preview play on until then.
    m_channel->stop();
    AssetBrowserController::DelayedDelete();
}

void SoundBrowserController::OnPlay(Controls::Base* button)
{
    if (button)
        ToggleSoundPreview(*m_channel, button->GetName());
}

} // namespace Widgets::Controllers
