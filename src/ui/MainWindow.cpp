#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "shell/AppState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace storemill::ui {

MainWindow::MainWindow(shell::AutorunCommands commands, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::MainWindow>()), m_commands(std::move(commands)) {
    m_ui->setupUi(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::ShowCatalog() {
    const shell::AppState& app = shell::App();
    setWindowTitle(app.titlePrefix + app.catalogPath);
    m_ui->lblCatalog->setText(app.catalogPath);
}

bool MainWindow::event(QEvent* event) {
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        OnActivated();
    return result;
}

void MainWindow::OnActivated() {
    if (!shell::App().autoRunPending || m_autorunStatus || m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    // Let the window paint before the work starts.
    QTimer::singleShot(0, this, [this] {
        m_autorunStatus = shell::RunAutorunDispatch(m_commands);
        close();
        QCoreApplication::exit(*m_autorunStatus);
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shell::UnloadMainWindow();
    event->accept();
}

} // namespace storemill::ui
