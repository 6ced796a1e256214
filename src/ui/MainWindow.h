#pragma once

#include "shell/Startup.h"

#include <QMainWindow>

#include <memory>
#include <optional>

namespace Ui {
class MainWindow;
}

namespace storemill::ui {

// The main window (frmMain). Its first activation runs a pending autorun
// request and then closes the program with the request's exit status.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(shell::AutorunCommands commands, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sets the title from the open catalog.
    void ShowCatalog();
    // The exit status of the autorun this window ran, if any.
    std::optional<int> AutorunStatus() const { return m_autorunStatus; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnActivated();

    std::unique_ptr<Ui::MainWindow> m_ui;
    shell::AutorunCommands m_commands;
    bool m_dispatchScheduled = false;
    std::optional<int> m_autorunStatus;
};

} // namespace storemill::ui
