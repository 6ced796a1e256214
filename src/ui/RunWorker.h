#pragma once

#include "shell/Progress.h"

#include <QObject>
#include <QWidget>

#include <atomic>
#include <functional>

// Long runs (generation, preview, publishing) work on a thread of their own,
// so that their window repaints and takes Cancel however long a step takes
// (a page of a large category, a connection to a slow server).
namespace storemill::ui {

// The observer a run's window hands the run: progress and log lines reach the
// window as queued signals, Cancel is a flag the run polls at its test points,
// and the run's questions are asked on the window's thread, modally, while
// the run waits for the answer.
class RunObserver final : public QObject, public shell::ProgressObserver {
    Q_OBJECT
public:
    explicit RunObserver(QObject* parent = nullptr);

    void RunStarting() override;
    void Progress(const shell::ProgressState& state) override;
    void LogLine(const QString& line) override;
    bool CancelRequested() override { return m_cancel.load(); }
    shell::Answer Ask(const shell::Message& message) override;

    // The window's Cancel button.
    void RequestCancel() { m_cancel = true; }

Q_SIGNALS:
    // On the observer's thread, before the run goes ahead.
    void Starting();
    void Progressed(int percent, const QString& status);
    void LineLogged(const QString& line);

private:
    // Runs work on the observer's thread and waits for it.
    void OnOwnThread(const std::function<void()>& work);

    std::atomic<bool> m_cancel{false};
};

// Runs work on a worker thread and returns once it has ended, keeping the
// calling thread's events flowing meanwhile. An exception that work throws is
// thrown again here.
void RunOnWorker(const std::function<void()>& work);

// Shows a run's window and runs work as RunOnWorker does; active is true
// until work has ended.
void RunInWindow(QWidget& window, bool& active, const std::function<void()>& work);

} // namespace storemill::ui
