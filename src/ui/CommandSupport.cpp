/*
 * Helps the window's editing commands. It shows a wait cursor for an object's lifetime, turns a
 * catalog exception into a logged Failure, shows such a failure instead of letting it escape, and
 * saves the current item before a command reads the open catalog.
 */
#include "CommandSupport.h"

#include "MainWindow.h"

#include "shell/Log.h"
#include "shell/Prompter.h"

#include <QGuiApplication>

namespace storemill::ui {

WaitCursor::WaitCursor() {
    // Override cursors stack, so each constructor push is undone by exactly one destructor
    // restore.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

shell::Failure CatalogWriteFailure(const std::exception& error) {
    const QString message =
        QStringLiteral("The catalog could not be changed: ") + QString::fromLocal8Bit(error.what());
    shell::WriteLog(message, shell::LogLevel::ErrorsOnly);
    return shell::Failure{message, QStringLiteral("Unable to change catalog"), shell::Icon::Warning};
}

bool RunGuarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        shell::ShowFailure(CatalogWriteFailure(error));
        return false;
    }
}

store::CatalogDocument* PreparedDocument(MainWindow& window) {
    // The save comes first, so the command sees the item's edits in the catalog.
    window.SaveCurrentItem();
    return window.Document();
}

} // namespace storemill::ui
