#pragma once

namespace KRN {

// The editor, a layer above the application: what the application's
// start-up, frame and shut-down call on it, and what the scene asks of it.
// The editor installs them from a static initialiser (GUIManager.cpp);
// until then the application runs without an editor and a scene's editor
// errors go unheard.
struct EditorHooks {
    void (*init)() = nullptr;
    void (*update)() = nullptr;
    void (*shutdown)() = nullptr;
    // Opens the dialog that names a new package.
    void (*askForNewPackageName)() = nullptr;
};

EditorHooks& editorHooks();

} // namespace KRN
