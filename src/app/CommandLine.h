#pragma once

#include <QString>
#include <QStringList>

namespace storemill::app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false; // --headless, or no display to show windows on
    QString commandLine;   // everything else, joined by blanks
    QString error;         // an unknown option
};

// Reads the program's arguments (without the program name). Options start
// with "--" and come first; "--" ends them.
Options ParseArguments(const QStringList& arguments);

// True when a window system is reachable: a display, or a Qt platform other
// than offscreen or minimal.
bool HasDisplay();

QString UsageText();
QString VersionText();

} // namespace storemill::app
