/*
 * Keeps the Image Properties command and a reopen flag in function-local statics. Suspending sets
 * the flag and then triggers the command, but only while the command is ticked.
 */
#include "FloatingImageProperties.h"

#include <QAction>
#include <QPointer>

namespace storemill::ui {

namespace {

QPointer<QAction>& Command() {
    // A QPointer reads as null once its action is destroyed, so a stale command is skipped.
    static QPointer<QAction> command;
    return command;
}

} // namespace

void SetImagePropertiesCommand(QAction* command) {
    Command() = command;
}

void SuspendImageProperties(bool reopen) {
    QAction* command = Command();
    if (!command || !command->isChecked())
        return;
    ReopenImageProperties() = reopen;
    command->trigger();
}

bool& ReopenImageProperties() {
    static bool reopen = false;
    return reopen;
}

} // namespace storemill::ui
