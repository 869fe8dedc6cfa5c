// Edit mode as the layers below the editor read it: the save user decides
// whether the game is in edit mode, and the editor's switch and mode are the
// ones the editor's manager sets.
#include "core/EditMode.h"

#include "Korrin/Korrin.h"
#include "core/EventManager.h"
#include "core/GameClock.h"
#include "gameflow/SavegameManager.h"
#include "ui/korred/root/GUIManager.h"

#include <gtest/gtest.h>

using namespace KRN;

namespace {

class EditModeTest : public ::testing::Test {
protected:
    // Any notice makes the editor's manager, so one an earlier test gave
    // may have left a manager holding it: each case starts without one.
    void SetUp() override { Singleton<GUIManager>::destroyInstance(); }
    void TearDown() override
    {
        Singleton<SavegameManager>::instance()->setUser(FixedSymbol());
        Singleton<GUIManager>::destroyInstance();
        Singleton<Korrin>::destroyInstance();
        Singleton<EventManager>::destroyInstance();
    }
};

} // namespace

TEST_F(EditModeTest, EditModeIsTheEmptySaveUser)
{
    SavegameManager* saves = the<SavegameManager>();
    saves->setUser(FixedSymbol());
    EXPECT_TRUE(EditMode::on());
    EXPECT_TRUE(the<Korrin>()->editMode());
    saves->setUser(FixedSymbolize("player"));
    EXPECT_FALSE(EditMode::on());
    EXPECT_FALSE(the<Korrin>()->editMode());
}

TEST_F(EditModeTest, TheEditorsSwitchAndModeAreReadHere)
{
    GUIManager* gui = the<GUIManager>();
    EditMode* editMode = the<EditMode>();
    EXPECT_FALSE(editMode->editorActive());
    EXPECT_EQ(editMode->mode(), Mode::None);
    gui->setActive(true);
    gui->setEditorMode(Mode::Animation);
    gui->setEditorMouseWorldPosition(V2f(2.0f, 3.0f));
    EXPECT_TRUE(editMode->editorActive());
    EXPECT_EQ(editMode->mode(), Mode::Animation);
    ASSERT_TRUE(editMode->mouseWorldPosition().has_value());
    EXPECT_EQ(*editMode->mouseWorldPosition(), V2f(2.0f, 3.0f));
    gui->setEditorMode(Mode::None); // ignored
    EXPECT_EQ(editMode->mode(), Mode::Animation);
}

TEST_F(EditModeTest, PhysicsIsEditedWhileTheEditorIsOnOverAPausedGame)
{
    GUIManager* gui = the<GUIManager>();
    gui->setPauseWhileEditing(false);
    gui->setActive(true);
    EXPECT_FALSE(the<EditMode>()->physicsEditActive());
    the<Korrin>()->setPaused(true);
    EXPECT_TRUE(the<EditMode>()->physicsEditActive());
    EXPECT_TRUE(gui->box2dEditModeActive());
    gui->setActive(false);
    EXPECT_FALSE(the<EditMode>()->physicsEditActive());
}

TEST_F(EditModeTest, TheEditorsStateGoesWithTheEditor)
{
    the<GUIManager>()->setActive(true);
    the<GUIManager>()->setEditorMode(Mode::Joint);
    Singleton<GUIManager>::destroyInstance();
    EXPECT_FALSE(the<EditMode>()->editorActive());
    EXPECT_EQ(the<EditMode>()->mode(), Mode::None);
    EXPECT_FALSE(the<GUIManager>()->active());
}

// The editor installs its service; asking whether it exists makes nothing,
// and each call reaches the editor's manager.
TEST_F(EditModeTest, TheLayersBelowReachTheEditorThroughItsService)
{
    EditorService* editor = EditMode::editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->exists());
    EXPECT_EQ(EditMode::existingEditor(), nullptr);
    EXPECT_FALSE(Singleton<GUIManager>::exists()) << "asking made no editor";

    editor->setActive(true);
    EXPECT_TRUE(Singleton<GUIManager>::exists());
    EXPECT_EQ(EditMode::existingEditor(), editor);
    EXPECT_TRUE(editor->active());
    EXPECT_TRUE(the<GUIManager>()->active());
    EXPECT_TRUE(the<EditMode>()->editorActive());
    editor->setActive(false);
    EXPECT_FALSE(the<GUIManager>()->active());

    EXPECT_FALSE(editor->pinJoint()) << "no pin yet";
    EXPECT_FALSE(editor->pinnedBody());
    EXPECT_EQ(editor->animationRootTorque(), the<GUIManager>()->animationRootTorque());
}

// Dropped through its service, the editor goes with its notices and its
// state here; the next call makes a fresh one. Dropping none makes none.
TEST_F(EditModeTest, TheEditorDroppedThroughItsServiceComesBackFresh)
{
    EditorService* editor = EditMode::editor();
    ASSERT_NE(editor, nullptr);
    editor->setActive(true);
    the<GUIManager>()->setEditorMode(Mode::Joint);
    the<GUIManager>()->notify(WarnLevel::Warning, "left behind");
    ASSERT_EQ(the<GUIManager>()->notifications().size(), 1u);

    editor->drop();
    EXPECT_FALSE(editor->exists());
    EXPECT_EQ(EditMode::existingEditor(), nullptr);
    EXPECT_FALSE(the<EditMode>()->editorActive());
    EXPECT_EQ(the<EditMode>()->mode(), Mode::None);
    editor->drop();
    EXPECT_FALSE(Singleton<GUIManager>::exists()) << "dropping none made one";

    EXPECT_FALSE(editor->active());
    EXPECT_TRUE(the<GUIManager>()->notifications().empty());
}

TEST_F(EditModeTest, WithoutAnEditorServiceNothingIsReached)
{
    EditorService* installed = EditMode::setEditor(nullptr);
    EXPECT_EQ(EditMode::editor(), nullptr);
    EXPECT_EQ(EditMode::existingEditor(), nullptr);
    the<GUIManager>();
    EXPECT_EQ(EditMode::existingEditor(), nullptr) << "only the installed service answers";
    EXPECT_EQ(EditMode::setEditor(installed), nullptr);
    EXPECT_EQ(EditMode::existingEditor(), installed);
}

// Tests swap the save games' question and put it back.
TEST_F(EditModeTest, ReplacingTheQuestionHandsBackTheOneBefore)
{
    const EditMode::Query installed = EditMode::query();
    ASSERT_NE(installed, nullptr) << "the save games answer";
    const EditMode::Query playing = +[] { return false; };
    EXPECT_EQ(EditMode::setQuery(playing), installed);
    EXPECT_FALSE(EditMode::on());
    EXPECT_EQ(EditMode::setQuery(nullptr), playing);
    EXPECT_TRUE(EditMode::on()) << "true while nothing answers";
    EXPECT_EQ(EditMode::setQuery(installed), nullptr);
    EXPECT_EQ(EditMode::query(), installed);
}
