/*
 * Shows the program's day logs: a chooser that lists them from the log directory, and a read-only
 * viewer for one log. The chooser passes its directory and the chosen line to LogWindow, which
 * turns the line back into a file name. The viewer reads the log's text under a wait cursor and
 * centres itself over the main window. Both run modally, with the viewer inside the chooser's
 * event loop.
 */
#include "LogWindows.h"

#include "CommandSupport.h"

#include "ui_LogSelectionWindow.h"
#include "ui_LogWindow.h"

#include "shell/AppState.h"
#include "shell/LogView.h"

#include <QDir>

namespace storemill::ui {

namespace {

// The help topics given to Dialog for the two windows.
const QString kChooserHelpTopic = QStringLiteral("view-logs");
const QString kLogHelpTopic = QStringLiteral("log-window");

} // namespace

LogSelectionWindow::LogSelectionWindow(QWidget* owner, const QString& dir)
    : Dialog(owner, kChooserHelpTopic), m_ui(std::make_unique<Ui::LogSelectionWindow>()),
      m_dir(dir.isEmpty() ? shell::LogDirectory() : dir) {
    m_ui->setupUi(this);
    const QStringList choices = shell::LogChoices(m_dir);
    m_ui->lstLogs->addItems(choices);
    m_ui->lblTotal->setText(QStringLiteral("Total Storemill logs available: ") +
                            QString::number(choices.size()));
    connect(m_ui->lstLogs, &QListWidget::itemSelectionChanged, this, &LogSelectionWindow::EnableView);
    connect(m_ui->lstLogs, &QListWidget::itemDoubleClicked, this, &LogSelectionWindow::ViewSelected);
    connect(m_ui->cmdView, &QPushButton::clicked, this, &LogSelectionWindow::ViewSelected);
    connect(m_ui->cmdDone, &QPushButton::clicked, this, &QDialog::reject);
    // Run once at the start, so View stays disabled until a log is selected.
    EnableView();
}

LogSelectionWindow::~LogSelectionWindow() = default;

void LogSelectionWindow::EnableView() {
    m_ui->cmdView->setEnabled(!m_ui->lstLogs->selectedItems().isEmpty());
}

void LogSelectionWindow::ViewSelected() {
    const QList<QListWidgetItem*> selected = m_ui->lstLogs->selectedItems();
    // Double-click and View both come here; without a selection nothing opens.
    if (selected.isEmpty())
        return;
    // Only the first selected line is opened.
    LogWindow log(this, m_dir, selected.first()->text());
    log.exec();
}

LogWindow::LogWindow(QWidget* owner, const QString& dir, const QString& choice)
    : Dialog(owner, kLogHelpTopic), m_ui(std::make_unique<Ui::LogWindow>()) {
    m_ui->setupUi(this);
    setWindowTitle(shell::LogWindowCaption(choice));
    connect(m_ui->cmdDone, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->cmdDone->setDefault(true);
    // The wait cursor lasts through the reading and the filling, until the constructor returns.
    const WaitCursor wait;
    QString text = shell::LogViewText(QDir(dir).filePath(shell::LogFileOfChoice(choice)));
    // CR LF pairs become plain newlines before the text is shown.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_ui->txtLog->setPlainText(text);
}

LogWindow::~LogWindow() = default;

void LogWindow::setVisible(bool visible) {
    // Over the main window, not over the chooser that opened it.
    if (visible && !isVisible() && parentWidget()) {
        const QWidget* main = parentWidget()->window();
        if (main->parentWidget())
            main = main->parentWidget()->window();
        CentreOver(this, main);
    }
    QDialog::setVisible(visible);
}

void ViewLogs(QWidget* owner) {
    // Runs the chooser modally; each View opens its own modal viewer within that run.
    LogSelectionWindow chooser(owner);
    chooser.exec();
}

} // namespace storemill::ui
