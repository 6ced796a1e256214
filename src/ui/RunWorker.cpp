/*
 * Runs long work on a QThread while the calling thread keeps handling events, and bridges the work
 * back to the window's thread through RunObserver. Progress and log signals cross threads on their
 * own, while questions and the start notice block the worker until the window's thread has handled
 * them.
 */
#include "RunWorker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace storemill::ui {

RunObserver::RunObserver(QObject* parent) : QObject(parent) {}

void RunObserver::OnOwnThread(const std::function<void()>& work) {
    // A blocking queued call made from the object's own thread would deadlock, so same-thread
    // calls run directly.
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void RunObserver::RunStarting() {
    OnOwnThread([this] { Q_EMIT Starting(); });
}

void RunObserver::Progress(const shell::ProgressState& state) {
    Q_EMIT Progressed(state.percent, state.status);
}

void RunObserver::LogLine(const QString& line) {
    Q_EMIT LineLogged(line);
}

shell::Answer RunObserver::Ask(const shell::Message& message) {
    shell::Answer answer = shell::Answer::Cancel;
    OnOwnThread([&] { answer = shell::Prompt().Ask(message); });
    return answer;
}

void RunOnWorker(const std::function<void()>& work) {
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            // Caught here because an exception must not leave the thread's function; it is thrown
            // again on the caller once the thread has ended.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    bool finished = false;
    QObject::connect(worker.get(), &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    worker->start();
    loop.exec();
    // An application-wide exit ends every event loop and keeps new ones from
    // starting; the run still has to end before its state goes out of scope,
    // and its questions still need this thread.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The thread must have fully stopped before the unique_ptr destroys the QThread.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

void RunInWindow(QWidget& window, bool& active, const std::function<void()>& work) {
    window.show();
    active = true;
    // This guard clears active even when RunOnWorker throws again.
    struct Ended {
        bool& active;
        ~Ended() { active = false; }
    } ended{active};
    RunOnWorker(work);
}

} // namespace storemill::ui
