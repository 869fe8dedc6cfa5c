#pragma once

#include "widgets/Controls/Base.h"
#include "widgets/Events.h"

#include <memory>
#include <string>
#include <vector>

namespace KRN {
class SoundChannel;
}

namespace Widgets::Controls {
class CachedListBox;
class PopUpWindow;
namespace Layout {
class TableRow;
}
} // namespace Widgets::Controls

namespace Widgets::Controllers {

// The label of a material or sound row: a name over 20 characters shows its
// first 10, " ... " and its last 10.
String ShortResourceLabel(const String& name);

// A pick list of the loaded resources of one kind, in a 220 x 300 pop-up
// beside the control it was made for, filtered as the user types. The
// controller lives as long as its pop-up: deleting the pop-up frees it, so a
// pick made in the same click that closes the browser still reaches it.
class AssetBrowserController : public Event::Handler {
public:
    ~AssetBrowserController() override;

    void SetName(const String& name);
    void SetTarget(Controls::Base* target, int direction);
    // Lists every loaded resource of the kind anew, in byte order of the names.
    void Refresh();
    void Filter(const String& text);
    // Without events.
    void SetSelection(const String& name);
    virtual String GetSelection();
    virtual void SetHidden(bool hidden);
    // The pop-up goes at the toolkit's next deletion pass, and this with it.
    virtual void DelayedDelete();

    void OnClosed(Controls::Base* control);
    void OnChanged(Controls::Base* control);

    Controls::Base* GetTarget() const { return m_target; }
    Controls::PopUpWindow* GetPopUp() const { return m_popUp; }
    Controls::CachedListBox* GetList() const { return m_list; }

    // The pop-up's close button.
    Event::Caller onClosed;
    // A row was picked; called with the list.
    Event::Caller onChanged;

protected:
    explicit AssetBrowserController(Controls::Base* target);

    virtual std::vector<std::string> ResourceNames() = 0;
    virtual Controls::Layout::TableRow* AddRow(const std::string& name) = 0;
    virtual void AfterRows() {}

private:
    void OnListDeleted(Controls::Base* control);

    Controls::Base* m_target;
    Controls::PopUpWindow* m_popUp = nullptr;
    Controls::CachedListBox* m_list = nullptr;
};

class MaterialBrowserController : public AssetBrowserController {
public:
    explicit MaterialBrowserController(Controls::Base* target);

    Controls::Layout::TableRow* AddItem(const std::string& name);

protected:
    std::vector<std::string> ResourceNames() override;
    Controls::Layout::TableRow* AddRow(const std::string& name) override { return AddItem(name); }
};

class TextureBrowserController : public AssetBrowserController {
public:
    explicit TextureBrowserController(Controls::Base* target);

protected:
    std::vector<std::string> ResourceNames() override;
    Controls::Layout::TableRow* AddRow(const std::string& name) override;
    void AfterRows() override;
};

class SoundBrowserController : public AssetBrowserController {
public:
    explicit SoundBrowserController(Controls::Base* target);
    ~SoundBrowserController() override;

    Controls::Layout::TableRow* AddItem(const std::string& name);
    String GetSelection() override;
    void SetHidden(bool hidden) override;
    void DelayedDelete() override;
    // Plays the sound the button is named after; a second press on the row
    // that plays stops it.
    void OnPlay(Controls::Base* button);

    KRN::SoundChannel* GetChannel() const { return m_channel.get(); }

protected:
    std::vector<std::string> ResourceNames() override;
    Controls::Layout::TableRow* AddRow(const std::string& name) override { return AddItem(name); }

private:
    std::unique_ptr<KRN::SoundChannel> m_channel;
};

// Plays a sound by name on the channel, or stops it when the channel already
// plays that sound. An unknown name plays the default sound, when there is one.
void ToggleSoundPreview(KRN::SoundChannel& channel, const std::string& name);

} // namespace Widgets::Controllers
