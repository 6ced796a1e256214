#pragma once

#include <QString>

namespace storemill::ui {

// Opens the help page of a topic in the browser (through shell::ShellOpen):
// help/<topic>.html in the program directory when that page exists, else the
// help contents. An empty topic opens the contents. Answers the page opened.
QString ShowContextHelp(const QString& topic);

} // namespace storemill::ui
