// The asset browsers and the picker editors that open them: what the lists
// hold, how typing narrows them, how a pick commits, when a browser closes,
// and the sound previews.
#include "widgets/HandlesTestSupport.h"

#include "audio/Sound.h"
#include "audio/SoundChannel.h"
#include "audio/SoundManager.h"
#include "common/AudioTestSupport.h"
#include "common/TestSupport.h"
#include "graphics/MaterialManager.h"
#include "graphics/TextureManager.h"
#include "platform/os/Logger.h"
#include "ui/korred/browsers/AssetBrowsers.h"
#include "ui/korred/inspector/editors/PropertyEditors.h"
#include "ui/korred/widget-extensions/Controls/Viewers.h"
#include "widgets/Controls/CachedTable.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/ImagePanel.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/PopUpWindow.h"
#include "widgets/Controls/TextBox.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace ValueEditors = Widgets::Controls::Property;
namespace AssetPickers = Widgets::Controllers;

namespace {

// Textures need no image to be listed: plain ones, registered by name.
struct BrowserTextureShelf : KRN::TextureManager {
    // Registers an empty texture under the name with the running manager. The pointer to the
    // member is named through the derived class, which gives access to it, and is then called on
    // the manager itself; no BrowserTextureShelf is ever created. The texture stays with the
    // manager until TearDown unloads all of them.
    static void Put(const char* name)
    {
        auto put = &BrowserTextureShelf::registerResource;
        (the<KRN::TextureManager>()->*put)(KRN::FixedSymbolize(name), new KRN::Texture);
    }
};

// The first child of that kind.
template <class T>
T* browserChild(Widgets::Controls::Base* parent)
{
    // Looks at direct children only, not deeper, and gives null if none has the type; callers
    // assert on the result.
    for (Widgets::Controls::Base* child : parent->GetChildren())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

class AssetBrowsersTest : public HandlesTest::HandlesFixture {
protected:
    // The sound files are written once and shared by all tests of the suite, so a test must not
    // change them. Which sounds a test knows depends on LoadSounds, not on the files present.
    static void SetUpTestSuite()
    {
        folder = new std::string(KRN::Test::makeTempDir("assetbrowsers"));
        KRN::Test::writeFile(*folder + "/sounds/.keep", "");
        for (const char* name : {"chime", "gong", "defaultSound", "a_sound_with_a_name_of_thirty_"})
            ASSERT_TRUE(KRN::Test::writeTone(*folder + "/sounds/" + name + ".wav", 441.0, 2.0));
    }
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override
    {
        if (!logger.started())
            logger.start(true);
        // The output kind is chosen before init(), so the tests need no audio device.
        KRN::SoundManager::setOutput(KRN::Mixer::OutputKind::Offline);
        the<KRN::SoundManager>()->init();
        // The sheet becomes a child of the canvas and is deleted with it, unless a test deletes it
        // earlier.
        sheet = new Widgets::Controls::Properties(canvas);
        sheet->SetBounds(100, 100, 300, 200);
    }
    void TearDown() override
    {
        // The widgets go first, while the managers still exist: editors and browsers hold sound
        // channels and show materials and textures. The new canvas leaves the base fixture with a
        // live one.
        canvas->Release();
        canvas = new Widgets::Controls::Canvas(&skin);
        the<KRN::SoundManager>()->shutdown();
        the<KRN::TextureManager>()->unloadAll();
        the<KRN::MaterialManager>()->unloadAll();
    }

    // Sounds go through the manager's own path: a definition read from XML, a request for a scope,
    // then one pass that loads what was requested. Each name needs a .wav file of the same name in
    // the shared folder.
    void LoadSounds(std::initializer_list<const char*> names)
    {
        auto* sounds = the<KRN::SoundManager>();
        for (const char* name : names) {
            TiXmlElement element("sound");
            element.SetAttribute("name", name);
            element.SetAttribute("filename", std::string(name) + ".wav");
            const std::string where = *folder + "/sounds/";
            KRN::Sound::Def* def = sounds->createDefFromXml(&element, where.c_str(), where.c_str());
            def->scope = KRN::FixedSymbolize("level");
            sounds->requestResource(KRN::FixedSymbolize(name), def);
        }
        sounds->processRequests();
    }
    static void LoadMaterials(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            KRN::Material::Def def;
            the<KRN::MaterialManager>()->load(KRN::FixedSymbolize(name), &def);
        }
    }

    template <class Editor>
    Editor* Make(const char* value)
    {
        auto* editor = new Editor(sheet);
        sheet->Add("value", editor);
        // The value is set before the listeners are attached, so the log holds only what happens
        // after Make has returned.
        editor->SetPropertyValue(value, false);
        log.Listen(editor->onTextEntered, "entered");
        log.Listen(editor->onChange, "change");
        // Without this the editor's position might not be worked out yet, and ClickInto aims at
        // the middle of a control.
        Settle();
        return editor;
    }
    void ClickInto(Widgets::Controls::Base* control)
    {
        const Widgets::Point at = Middle(control);
        Click(at.x, at.y);
    }
    // Returns the full resource names of the visible rows, while Labels returns the text of their
    // first cell, which may be shortened. Filtered-out rows appear in neither.
    static std::vector<std::string> Shown(AssetPickers::AssetBrowserController* browser)
    {
        std::vector<std::string> names;
        for (const auto& entry : browser->GetList()->GetVisibleRows(0))
            names.push_back(entry.second->GetName());
        return names;
    }
    static std::vector<std::string> Labels(AssetPickers::AssetBrowserController* browser)
    {
        std::vector<std::string> labels;
        for (const auto& entry : browser->GetList()->GetVisibleRows(0))
            labels.push_back(entry.second->GetText(0));
        return labels;
    }
    int Count(const std::string& name) const { return int(std::count(log.entries.begin(), log.entries.end(), name)); }

    static inline std::string* folder = nullptr;
    Widgets::Controls::Properties* sheet = nullptr;
    HandlesTest::EventLog log;
};

TEST_F(AssetBrowsersTest, LongMaterialAndSoundNamesAreShortenedInTheMiddle)
{
    struct Case {
        const char* name;
        const char* label;
    };
    // Up to 20 characters a name stays whole. Beyond that the first ten and the last ten remain
    // with " ... " between them: the name of 21 letters loses only its "K" and even becomes
    // longer, the one of 25 loses "K" to "O".
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJ ... PQRSTUVWXY"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJ ... LMNOPQRSTU"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssetPickers::ShortResourceLabel(c.name), c.label) << c.name;
}

TEST_F(AssetBrowsersTest, BrowsersListEveryResourceInByteOrderWithItsPreview)
{
    // Texture names are not shortened: these thirty characters come back whole from Labels below,
    // where a material's name would be cut.
    const std::string thirty = "a_thirty_character_texture_nme";
    ASSERT_EQ(thirty.size(), 30u);
    LoadMaterials({"a", "ABCDEFGHIJKLMNOPQRSTUVWXY", "B"});
    BrowserTextureShelf::Put(thirty.c_str());
    BrowserTextureShelf::Put("B");

    auto* target = Make<ValueEditors::Typed>("");
    auto* materials = new AssetPickers::MaterialBrowserController(target);
    materials->Refresh();
    // In byte order capitals come before small letters, so "B" stands before "a".
    EXPECT_EQ(Shown(materials), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXY", "B", "a"}));
    EXPECT_EQ(Labels(materials), (std::vector<std::string>{"ABCDEFGHIJ ... PQRSTUVWXY", "B", "a"}));
    Widgets::Controls::Layout::TableRow* row = materials->GetList()->GetTable()->GetRow(1);
    ASSERT_TRUE(row && row->GetCell(1));
    auto* viewer = browserChild<Widgets::Controls::MaterialViewer>(row->GetCell(1));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->GetMaterial(), "B");
    EXPECT_EQ(materials->GetPopUp()->Width(), 220);
    EXPECT_EQ(materials->GetPopUp()->Height(), 300);
    EXPECT_EQ(materials->GetPopUp()->GetTarget(), target);

    auto* textures = new AssetPickers::TextureBrowserController(target);
    textures->Refresh();
    EXPECT_EQ(Labels(textures), (std::vector<std::string>{"B", thirty}));
    auto* image = browserChild<Widgets::Controls::ImagePanel>(textures->GetList()->GetTable()->GetRow(1)->GetCell(1));
    ASSERT_TRUE(image);
    // The second row belongs to the long name, and its preview must name the same texture, so rows
    // and pictures cannot be out of step.
    EXPECT_EQ(image->GetImageName().Get(), thirty);
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->Height(), 40);

    // Without resources of the kind the list is empty and the pop-up opens.
    auto* sounds = new AssetPickers::SoundBrowserController(target);
    sounds->Refresh();
    sounds->SetHidden(false);
    EXPECT_TRUE(Shown(sounds).empty());
    EXPECT_FALSE(sounds->GetPopUp()->Hidden());

    // Filtering with nothing or with "filter" shows every row.
    for (const char* text : {"", "filter"}) {
        materials->Filter(text);
        EXPECT_EQ(Shown(materials).size(), 3u) << text;
    }
    // Case is ignored: "ab" finds the name starting with "AB". Neither "a" nor "B" has both
    // letters.
    materials->Filter("ab");
    EXPECT_EQ(Shown(materials), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXY"}));
}

TEST_F(AssetBrowsersTest, APickerOpensOnFocusNarrowsAsTheUserTypesAndCommitsAPick)
{
    LoadMaterials({"grass", "gravel", "sand"});
    auto* editor = Make<ValueEditors::MaterialProperty>("gravel");
    // The click gives the text box the focus, and that alone opens the browser; there is no
    // separate button for it.
    ClickInto(editor->GetTextBox());
    AssetPickers::MaterialBrowserController* browser = editor->GetBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->GetPopUp()->GetName(), "Textures");
    EXPECT_EQ(browser->GetPopUp()->GetTarget(), editor->GetTextBox());
    EXPECT_EQ(browser->GetPopUp()->GetTargetDirection(), Widgets::Pos::Left);
    EXPECT_FALSE(browser->GetPopUp()->Hidden());
    EXPECT_EQ(browser->GetSelection(), "gravel");
    EXPECT_EQ(Shown(browser), (std::vector<std::string>{"gravel"})) << "filtered by the current text";

    // Selecting all first makes the typed letters replace "gravel" instead of being added to it.
    editor->GetTextBox()->OnSelectAll(nullptr);
    Type("gr");
    EXPECT_EQ(Shown(browser), (std::vector<std::string>{"grass", "gravel"}));
    // The letters typed so far are "g", "r" and "s". "grass" still counts as a match although they
    // do not stand side by side in it; "gravel" has no "s" and drops out.
    Type("s");
    EXPECT_EQ(Shown(browser), (std::vector<std::string>{"grass"}));
    // Typing may have logged events of its own; from here on only those of the pick are counted.
    log.entries.clear();

    // The click into the list takes the focus from the text box, which
    // closes the browser; the pick in the same click still commits.
    Settle();
    ClickInto(browser->GetList()->GetTable()->FindRow("grass"));
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_EQ(editor->GetPropertyValue(), "grass");
    EXPECT_EQ(editor->GetBrowser(), nullptr);
    Settle();
}

TEST_F(AssetBrowsersTest, TheTextureBrowserStaysWhileItsListHasTheFocusButNotPastItsEditor)
{
    for (const char* name : {"yardA", "yardB", "stone"})
        BrowserTextureShelf::Put(name);
    auto* editor = Make<ValueEditors::TextureProperty>("");
    ClickInto(editor->GetTextBox());
    AssetPickers::TextureBrowserController* browser = editor->GetBrowser();
    ASSERT_TRUE(browser);
    Type("yardB");
    ASSERT_EQ(Shown(browser), (std::vector<std::string>{"yardB"}));
    Settle();
    ClickInto(browser->GetList()->GetTable()->FindRow("yardB"));
    // The material picker closes when its text box loses the focus. This one looks at where the
    // focus went and stays open while its own list has it.
    EXPECT_EQ(Widgets::KeyboardFocus, browser->GetList());
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_EQ(editor->GetPropertyValue(), "yardB");
    EXPECT_EQ(editor->GetBrowser(), browser) << "the list has the focus";
    EXPECT_FALSE(browser->GetPopUp()->IsDeleted());

    // Deleting the editor closes the browser all the same.
    Widgets::Controls::PopUpWindow* popUp = browser->GetPopUp();
    editor->DelayedDelete();
    EXPECT_TRUE(popUp->IsDeleted());
    EXPECT_EQ(editor->GetBrowser(), nullptr);
    Settle();
    EXPECT_EQ(canvas->GetChildren().size(), 1u) << "only the sheet stays on the canvas";

    // And so does deleting its row, through the deletion queue or at once.
    sheet->Clear();
    Settle();
    Settle();

    // Also when the sheet goes at once, not through the deletion queue.
    auto* again = Make<ValueEditors::TextureProperty>("");
    ClickInto(again->GetTextBox());
    ASSERT_TRUE(again->GetBrowser());
    Settle();
    ClickInto(again->GetBrowser()->GetList()->GetTable()->FindRow("stone"));
    ASSERT_EQ(Widgets::KeyboardFocus, again->GetBrowser()->GetList());
    // A plain delete destroys the editor at once while its browser is open and its list holds the
    // keyboard focus. The browser must still find its way off the canvas, which has no children
    // left in the end.
    delete sheet;
    sheet = nullptr;
    Settle();
    EXPECT_TRUE(canvas->GetChildren().empty());
}

TEST_F(AssetBrowsersTest, OpeningAndClosingABrowserAgainAndAgainLeavesNothingBehind)
{
    LoadMaterials({"grass"});
    LoadSounds({"chime"});
    auto* material = Make<ValueEditors::MaterialProperty>("grass");
    auto* sound = Make<ValueEditors::SoundProperty>("chime");
    // Counted with both editors in place and no browser open, so each round has to come back to
    // exactly this number.
    const size_t before = canvas->GetChildren().size();
    for (int round = 0; round < 5; ++round) {
        material->GetTextBox()->Focus();
        ASSERT_TRUE(material->GetBrowser());
        // Moving the focus to the other text box takes it from the first, and this closes the
        // material browser before the sound browser is checked.
        sound->GetTextBox()->Focus();
        EXPECT_EQ(material->GetBrowser(), nullptr);
        ASSERT_TRUE(sound->GetBrowser());
        sound->GetTextBox()->Blur();
        EXPECT_EQ(sound->GetBrowser(), nullptr);
        Settle();
        // After Settle the closed pop-ups must really be gone from the canvas; a browser that was
        // only hidden would raise the count by one in each round.
        EXPECT_EQ(canvas->GetChildren().size(), before) << round;
    }
}

TEST_F(AssetBrowsersTest, ThePlayButtonTogglesThePreviewAndFollowsTheName)
{
    LoadSounds({"chime", "gong", "defaultSound"});
    auto* editor = Make<ValueEditors::SoundProperty>("chime");
    KRN::SoundChannel* channel = editor->GetChannel();
    ClickInto(editor->GetPlayButton());
    ASSERT_TRUE(channel->isPlaying());
    EXPECT_STREQ(channel->soundName().c_str(), "chime");
    ClickInto(editor->GetPlayButton());
    EXPECT_FALSE(channel->isPlaying()) << "a second press stops the same sound";

    ClickInto(editor->GetPlayButton());
    // The name changes while "chime" is playing. The next press must compare the playing sound
    // with the new name and switch to "gong", not take the press as a stop.
    editor->SetPropertyValue("gong", false);
    ClickInto(editor->GetPlayButton());
    EXPECT_TRUE(channel->isPlaying());
    EXPECT_STREQ(channel->soundName().c_str(), "gong");

    editor->SetPropertyValue("nowhere", false);
    ClickInto(editor->GetPlayButton());
    EXPECT_STREQ(channel->soundName().c_str(), "defaultSound") << "an unknown name plays the default";
    // The channel plays "defaultSound" while the editor says "nowhere". The press still has to
    // stop it, so comparing the channel with the editor's bare text would not be enough.
    ClickInto(editor->GetPlayButton());
    EXPECT_FALSE(channel->isPlaying());
}

TEST_F(AssetBrowsersTest, AnUnknownSoundPlaysNothingWithoutADefault)
{
    // "defaultSound" lies in the folder but is not loaded, so there is nothing to fall back on and
    // the press has no effect.
    LoadSounds({"chime"});
    auto* editor = Make<ValueEditors::SoundProperty>("nowhere");
    ClickInto(editor->GetPlayButton());
    EXPECT_FALSE(editor->GetChannel()->isPlaying());
}

TEST_F(AssetBrowsersTest, TheSoundBrowsersPreviewStopsWhenItHidesOrGoes)
{
    LoadSounds({"chime", "gong", "a_sound_with_a_name_of_thirty_"});
    auto* target = Make<ValueEditors::Typed>("");
    auto* browser = new AssetPickers::SoundBrowserController(target);
    browser->Refresh();
    browser->SetHidden(false);
    // The list does not take the keyboard, unlike the texture browser's list, which holds the
    // focus after a click.
    EXPECT_FALSE(browser->GetList()->GetKeyboardInputEnabled());
    EXPECT_EQ(Labels(browser), (std::vector<std::string>{"a_sound_wi ... of_thirty_", "chime", "gong"}));
    // Finds the button in the row's second cell and calls the handler directly, without a mouse
    // click. The asserts inside leave only this lambda, not the test.
    auto play = [&](const char* name) {
        Widgets::Controls::Layout::TableRow* row = browser->GetList()->GetTable()->FindRow(name);
        // Rows are found by the text they show. For the name of thirty characters that is
        // "a_sound_wi ... of_thirty_", so the search is repeated with the shortened label.
        if (!row)
            row = browser->GetList()->GetTable()->FindRow(AssetPickers::ShortResourceLabel(name));
        ASSERT_TRUE(row);
        auto* button = browserChild<Widgets::Controls::ImageButton>(row->GetCell(1));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->GetIcon(), 6);
        browser->OnPlay(button);
    };
    KRN::SoundChannel* channel = browser->GetChannel();
    play("chime");
    EXPECT_STREQ(channel->soundName().c_str(), "chime");
    play("gong");
    EXPECT_STREQ(channel->soundName().c_str(), "gong") << "another row switches";
    play("gong");
    EXPECT_FALSE(channel->isPlaying());

    play("a_sound_with_a_name_of_thirty_");
    // The row shows a shortened label, yet the preview starts, so the button must lead to the full
    // name of the sound.
    EXPECT_TRUE(channel->isPlaying());
    // A hidden browser offers no button to stop the sound, so hiding has to do it.
    browser->SetHidden(true);
    EXPECT_FALSE(channel->isPlaying());

    browser->SetHidden(false);
    play("chime");
    // The preview must stop as soon as the deletion is requested, not when the queue runs. The
    // channel can still be asked here because the browser itself goes only with Settle.
    browser->DelayedDelete();
    EXPECT_FALSE(channel->isPlaying());
    Settle();
}

} // namespace
