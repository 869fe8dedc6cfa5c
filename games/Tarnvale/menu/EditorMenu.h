#pragma once

#include "Tarnvale/menu/MenuState.h"

#include <string>
#include <vector>

namespace KRN {
class ListOption;
struct Package;
} // namespace KRN

namespace KorrinGames {

// Chooses a package to play ("playScene") or to edit ("editScene") from
// sliders of every package's friendly name, or opens the workshop browser.
class EditorMenu : public MenuState {
public:
    EditorMenu() : MenuState("editorMenu") {}
    void onEnter() override;
    void onExit() override;

    // Shows the author of the option's package on its author label.
    void markPackage(KRN::ListOption* option);
    // The position of the package of that name in the menu's list, -1 if none.
    int packageIndex(KRN::FixedSymbol name) const;
    void onListOptionChanged(void*);
    void onListOptionHighlighted(void*);

    // The slider text of the package list: every friendly name with its
    // commas replaced (a blank one by the package's name), each followed by ", ".
    static std::string sliderText(const std::vector<KRN::Package*>& packages);
    // "by " and the author (the user name, else "Hollowfen") without non-ASCII characters.
    static std::string authorText(const KRN::Package& package);
    const std::vector<KRN::Package*>& packages() const { return m_packages; }

protected:
    void onSelected(void*) override;
    void onHighlighted(void*) override { followHighlight(false); }

private:
    KRN::ListOption* option(const char* name) const;
    // The package the highlighted slider names, or null.
    KRN::Package* chosenPackage() const;
    void choose(bool edit);

    std::vector<KRN::Package*> m_packages;
};

} // namespace KorrinGames
