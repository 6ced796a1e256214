#pragma once

#include "Dialog.h"

#include <QString>

#include <memory>

namespace Ui {
class LogSelectionWindow;
class LogWindow;
} // namespace Ui

namespace storemill::ui {

// The log chooser (frmSelLog): the day logs in the log directory, a button
// that opens the selected one and a button that closes the window.
class LogSelectionWindow final : public Dialog {
    Q_OBJECT
public:
    // Lists the logs of dir (the program's log directory unless given).
    explicit LogSelectionWindow(QWidget* owner, const QString& dir = QString());
    ~LogSelectionWindow() override;

private:
    void EnableView();
    void ViewSelected();

    std::unique_ptr<Ui::LogSelectionWindow> m_ui;
    QString m_dir;
};

// The log window (frmLog): one day's log, read-only; of a long log only its
// end. Centred over the main window even when the chooser opened it.
class LogWindow final : public Dialog {
    Q_OBJECT
public:
    // choice is a line of the chooser ("cat12112026.log - " and a date).
    LogWindow(QWidget* owner, const QString& dir, const QString& choice);
    ~LogWindow() override;

    void setVisible(bool visible) override;

private:
    std::unique_ptr<Ui::LogWindow> m_ui;
};

// Tools > View Logs: the log chooser, modally over owner.
void ViewLogs(QWidget* owner);

} // namespace storemill::ui
