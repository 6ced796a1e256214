/*
 * Picks the help page for a topic and opens it through the shell. That is the topic's page in the
 * program's help folder if it exists, else the configured help file, or that folder's index.html.
 */
#include "Help.h"

#include "shell/AppState.h"
#include "shell/Desktop.h"

#include <QDir>
#include <QFileInfo>

namespace storemill::ui {

QString ShowContextHelp(const QString& topic) {
    const shell::AppState& app = shell::App();
    // appDir is joined with no separator added, so it is expected to end with one.
    const QString helpDir = app.appDir + QStringLiteral("help");
    QString page =
        app.helpFile.isEmpty() ? QDir(helpDir).filePath(QStringLiteral("index.html")) : app.helpFile;
    if (!topic.isEmpty()) {
        const QString topicPage = QDir(helpDir).filePath(topic + QStringLiteral(".html"));
        if (QFileInfo::exists(topicPage))
            page = topicPage;
    }
    page = QDir::toNativeSeparators(page);
    shell::ShellOpen(page, QString());
    return page;
}

} // namespace storemill::ui
