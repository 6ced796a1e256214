#pragma once

#include <QString>

#include <functional>

// Handing documents and addresses to the desktop, and the few window chores
// that core code asks of whatever window system is present.
namespace storemill::shell {

// Opens a file, program or web address with its default action. Answers a
// shell-style code: greater than 32 means success.
int ShellOpen(const QString& target, const QString& workingDirectory);
// Replaces how ShellOpen reaches the desktop (tests; an empty function restores xdg-open).
void SetShellOpenHandler(std::function<int(const QString&, const QString&)> handler);

// Opens one of the maker's web pages: "home", "support", "server config help",
// "hosting", "feedback"; any other keyword does nothing. Answers the address
// opened, empty for an unknown keyword.
QString OpenMakerWebPage(const QString& keyword);

// done / total as a percentage, at most 100 (0 for a total of 0 or less).
int ProgressPercent(int done, int total);

// Window chores; each does nothing until the window layer installs a handler.
struct WindowHooks {
    std::function<void(int percent)> showProgress;
    std::function<void()> closeImageProperties; // runs when the floating window is open
    std::function<bool()> imagePropertiesOpen;
};
WindowHooks& Windows();

// Sets the main window's progress panel to done / total.
void ShowProgress(int done, int total);
// Closes the floating image-properties window when it is open and remembers
// whether the main window should reopen it on its next activation.
void SuspendImageProperties(bool reopen);
// The flag SuspendImageProperties sets; the main window's activation clears it.
bool& ReopenImageProperties();

} // namespace storemill::shell
