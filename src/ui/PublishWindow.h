#pragma once

#include "Dialog.h"

#include "publish/PublishCommand.h"

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class PublishWindow;
class PublishCompleteDialog;
} // namespace Ui

namespace storemill::store {
class Preferences;
}

namespace storemill::ui {

class RunObserver;

// frmPublish: the window of a publish session, listing the session's activity
// (the latest 250 lines) and the progress of the file being sent, with Cancel.
// It cannot be closed while the session is active.
class PublishWindow final : public Dialog {
    Q_OBJECT
public:
    explicit PublishWindow(QWidget* owner);
    ~PublishWindow() override;

    // What the session reports to and asks through.
    RunObserver& Observer() const { return *m_observer; }
    // Shows the window and runs work (the session) on a worker thread;
    // returns when it has ended, the window still shown.
    void Run(const std::function<void()>& work);
    bool Active() const { return m_active; }
    // Adds a line to the activity list: the oldest goes first when the list is
    // full, and the newest is selected, which keeps it in view.
    void AddLine(const QString& line);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // While a session is active the window stays: the merchant is told to cancel first.
    bool RefuseToClose();

    std::unique_ptr<Ui::PublishWindow> m_ui;
    RunObserver* m_observer;
    bool m_active = false;
};

// PublishComplete: the report after a session, with the store's address as a
// link and the choice not to be shown the report again.
class PublishCompleteDialog final : public Dialog {
    Q_OBJECT
public:
    PublishCompleteDialog(QWidget* owner, publish::CompletionReport report);
    ~PublishCompleteDialog() override;

    static void Show(QWidget* owner, const publish::CompletionReport& report);

    void accept() override;

private:
    std::unique_ptr<Ui::PublishCompleteDialog> m_ui;
    publish::CompletionReport m_report;
};

// What the report's link hands to the browser: the address when it is a web
// address (http or https; one written without a scheme is taken as http),
// nothing otherwise. The address comes from the catalog, and the desktop
// would open a local file or program just as readily.
std::optional<QString> BrowserAddress(const QString& address);

// The publish window's part of the Remote Publish command: one session over
// the catalog's session items in the window, then the completion report when
// it is due. Answers true when the session completed without errors.
bool RunPublishSessionWindow(QWidget* owner, const store::Preferences& preferences);

// frmPublish during a session and PublishComplete after one with errors, as
// the screenshot tool shows them.
std::unique_ptr<QWidget> PublishWindowShot(QWidget* owner);
std::unique_ptr<QWidget> PublishCompleteShot(QWidget* owner);

} // namespace storemill::ui
