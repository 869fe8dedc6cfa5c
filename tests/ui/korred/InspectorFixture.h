/*
 * Turns the inspector's widget tree into plain lists of titles, row names, values and captions
 * that a test can compare. A test selects a node or browses a template, lets the inspector
 * rebuild, settles the deletions and then reads: the section reader feeds the titles, and the
 * sheet and row readers feed the values. Committing goes the other way and writes through a row as
 * a user would. The second fixture adds a template with one instance, and a browse step that
 * selects, rebuilds and settles in that order.
 */
#pragma once

// The editor's GUI root over a paused level, with readers of what the
// Inspector shows: its sections, their sheets and rows.
#include "GuiRootFixture.h"

#include "core/NodeTemplate.h"
#include "ui/korred/inspector/PropertyInspectorTree.h"
#include "widgets/Controls/Button.h"
#include "widgets/Controls/ImageButton.h"
#include "widgets/Controls/Label.h"
#include "widgets/Controls/Properties.h"

#include <string>
#include <vector>

namespace KRN::Test {

// The readers hand out raw pointers into the widget tree, so a section or row taken before a
// rebuild must not be used once settle() has deleted it.
class InspectorTest : public GuiRootTest {
protected:
    using Section = Widgets::Controls::PropertyTreeNode;
    using Sheet = Widgets::Controls::Properties;

    void SetUp() override
    {
        GuiRootTest::SetUp();
        // The editor on: the selection's changes reach the GUI.
        gui.setActive(true);
        // The widget manager pointer is set by the base SetUp(), so the inspector can be fetched
        // here and not earlier.
        inspector = widgets->inspector();
        // A fatal failure in SetUp() keeps the test body from running, so tests use the pointer
        // unchecked.
        ASSERT_NE(inspector, nullptr);
    }

    // Sections queued for deletion are gone.
    void settle() { widgets->canvas()->ProcessDelayedDeletes(); }

    // The sections directly below a node (the inspector itself: the top ones).
    static std::vector<Section*> sectionsIn(Widgets::Controls::Base* parent)
    {
        // Sections queued for deletion stay among the children until settle(), so they are
        // filtered out; otherwise old and new titles would show together after a rebuild.
        std::vector<Section*> out;
        for (Widgets::Controls::Base* child : parent->GetChildren())
            if (auto* section = dynamic_cast<Section*>(child); section && !section->IsDeleted())
                out.push_back(section);
        return out;
    }
    std::vector<Section*> sections() { return sectionsIn(inspector); }
    std::vector<std::string> titles(Widgets::Controls::Base* parent)
    {
        std::vector<std::string> out;
        for (Section* section : sectionsIn(parent))
            out.push_back(section->GetButton()->GetText());
        return out;
    }
    std::vector<std::string> titles() { return titles(inspector); }

    // The first sheet among the direct children, or null for a section without one; rowsOf()
    // accepts that null and gives an empty list.
    static Sheet* sheetOf(Widgets::Controls::Base* section)
    {
        for (Widgets::Controls::Base* child : section->GetChildren())
            if (auto* sheet = dynamic_cast<Sheet*>(child))
                return sheet;
        return nullptr;
    }
    static std::vector<Widgets::Controls::PropertyRow*> rowsOf(Sheet* sheet)
    {
        std::vector<Widgets::Controls::PropertyRow*> out;
        if (sheet)
            for (Widgets::Controls::Base* child : sheet->GetChildren())
                if (auto* row = dynamic_cast<Widgets::Controls::PropertyRow*>(child); row && !row->IsDeleted())
                    out.push_back(row);
        return out;
    }
    static std::vector<std::string> rowNames(Widgets::Controls::Base* section)
    {
        std::vector<std::string> out;
        for (Widgets::Controls::PropertyRow* row : rowsOf(sheetOf(section)))
            out.push_back(row->GetLabel()->GetText());
        return out;
    }
    // The first row whose label matches exactly, or null, also when the section has no sheet.
    static Widgets::Controls::PropertyRow* row(Widgets::Controls::Base* section, const std::string& name)
    {
        for (Widgets::Controls::PropertyRow* r : rowsOf(sheetOf(section)))
            if (r->GetLabel()->GetText() == name)
                return r;
        return nullptr;
    }
    // A missing row, or one without a property control, gives "<no row>", so a comparison fails
    // with readable text instead of a crash.
    static std::string value(Widgets::Controls::Base* section, const std::string& name)
    {
        Widgets::Controls::PropertyRow* r = row(section, name);
        return r && r->GetProperty() ? r->GetProperty()->GetPropertyValue() : "<no row>";
    }
    // The user types text into a row and confirms it with Return.
    static void commit(Widgets::Controls::Base* section, const std::string& name, const std::string& text)
    {
        Widgets::Controls::PropertyRow* r = row(section, name);
        // The assertion leaves commit() but not the test that called it, which goes on with the
        // failure recorded.
        ASSERT_NE(r, nullptr) << name;
        // The handler below receives the property and no text, so the text must already be in
        // place when it is called.
        r->GetProperty()->SetPropertyValue(text, false);
        r->GetProperty()->OnTextEntered(r->GetProperty());
    }

    // The captions of the buttons in the panels above sections.
    static std::vector<std::string> panelCaptionsOf(Widgets::Controls::Base* tree)
    {
        // The buttons sit two levels down, tree to panel to button; a direct child counts as a
        // panel if it is neither a section nor queued for deletion.
        std::vector<std::string> out;
        for (Widgets::Controls::Base* child : tree->GetChildren())
            if (!child->IsDeleted() && !dynamic_cast<Section*>(child))
                for (Widgets::Controls::Base* inner : child->GetChildren())
                    if (auto* button = dynamic_cast<Widgets::Controls::Button*>(inner))
                        out.push_back(button->GetText());
        return out;
    }

    void selectOnly(Node* node)
    {
        // Cleared first, because addObject() adds to whatever is already selected.
        gui.clearSelection();
        gui.objectSelection().addObject(node);
    }

    Widgets::Controls::PropertyInspectorTree* inspector = nullptr;
};

} // namespace KRN::Test

namespace KRN::Test {

// A crate template with a sub-node, and its instances.
class InspectorTemplateTest : public InspectorTest {
protected:
    void SetUp() override
    {
        InspectorTest::SetUp();
        TiXmlDocument templates;
        templates.Parse(R"(<root>
            <node templateName="Crate" layer="main" position="5 5" rotation="0.5" scale="2 2">
                <Sizer size="1 1"/><InspectorWeight mass="2"/>
                <node name="lid" position="0 1"><Sizer size="1 1"/><InspectorWeight/></node>
            </node></root>)");
        // parseScene() gets the first node inside the wrapping root element, not the root itself.
        the<TemplateManager>()->parseScene(templates.RootElement()->FirstChildElement(), FixedSymbolize("level"));
        crateTemplate = the<TemplateManager>()->getNodeTemplate("Crate");
        ASSERT_NE(crateTemplate, nullptr);
        // The instance gives just a name and a position: (1, 2) overrides the template's (5, 5),
        // while rotation 0.5 and scale (2, 2) come from the template.
        crate = root(R"(<node name="crate" ref="Crate" position="1 2"/>)");
        ASSERT_NE(crate, nullptr);
        // The instance's XML has no child, so finding the lid also shows that the template's
        // sub-node was created.
        lid = crate->getChild(Symbolize("lid"), false);
        ASSERT_NE(lid, nullptr);
    }

    // A button of the panel above the top section, by its caption.
    Widgets::Controls::Button* panelButton(const std::string& caption)
    {
        // Sections are skipped, so a button inside one cannot be taken for a panel button; without
        // a match the result is null.
        for (Widgets::Controls::Base* child : inspector->GetChildren()) {
            if (child->IsDeleted() || dynamic_cast<Section*>(child))
                continue;
            for (Widgets::Controls::Base* inner : child->GetChildren())
                if (auto* button = dynamic_cast<Widgets::Controls::Button*>(inner);
                    button && button->GetText() == caption)
                    return button;
        }
        return nullptr;
    }
    std::vector<std::string> panelCaptions() { return panelCaptionsOf(inspector); }
    // The image buttons on a section's title, by icon.
    static Widgets::Controls::ImageButton* titleIcon(Section* section, int icon)
    {
        for (Widgets::Controls::Base* child : section->GetButton()->GetChildren())
            if (auto* button = dynamic_cast<Widgets::Controls::ImageButton*>(child);
                button && button->GetIcon() == icon)
                return button;
        return nullptr;
    }
    void browse(Node* node)
    {
        selectOnly(node);
        // Selecting leaves a browse pending; Update() carries it out, and settle() then removes
        // the sections it replaced.
        inspector->Update();
        settle();
    }

    // Held by the template manager: after its clear() this pointer must not be used, and the name
    // has to be looked up again.
    NodeTemplate* crateTemplate = nullptr;
    Node* crate = nullptr;
    Node* lid = nullptr;
};

} // namespace KRN::Test
