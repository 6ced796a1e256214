#pragma once

#include <QString>

#include <functional>

// Handing documents and addresses to the desktop.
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

} // namespace storemill::shell
