#pragma once

#include "PageFiles.h"
#include "PageManifest.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Writes pages on a thread of its own, so that the run builds the next pages
// while the file system takes the last ones. The run decides what to write
// and logs it; this only puts bytes into files, in the order given.
namespace storemill::generate {

class PageWriter {
public:
    // A page now on disk, with what the manifest records for it.
    struct Written {
        QString path;
        quint64 inputs = 0;
        quint64 content = 0;
        std::optional<PageFileStamp> stamp;
        qint64 item = -1; // the item whose page this is, when its "changed" mark goes
    };

    explicit PageWriter(size_t maxWaiting = 64, qsizetype maxWaitingBytes = 64 * 1024 * 1024);
    ~PageWriter(); // pages still waiting are dropped; the one under way is finished
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Queues bytes (the whole file) for path; when maxWaiting pages or
    // maxWaitingBytes bytes wait, waits until half of them are written. The
    // pages may wait until a few more are queued or Finish is called. A new
    // file is written in place; an existing one is replaced in one step
    // through a temporary file beside it. Throws the RunError of an earlier
    // page that could not be written, one failure per call.
    void Write(QString path, QByteArray bytes, quint64 inputs, quint64 content, qint64 item);
    // Waits until every queued page is on disk; throws a failure not yet
    // thrown. Call again after a failure to go on waiting.
    void Finish();
    // Drops the pages still waiting (the run stops).
    void Drop();
    // The pages written since the last call, in the order they were queued.
    std::vector<Written> TakeWritten();

private:
    static constexpr size_t kPagesPerWakeUp = 8;
    struct Job {
        QString path;
        QByteArray bytes;
        Written written;
    };
    void Run();
    void ThrowFailure(std::unique_lock<std::mutex>& lock);
    bool HalfEmpty() const; // under m_mutex

    std::mutex m_mutex;
    std::condition_variable m_wake;  // the thread: a job or the end
    std::condition_variable m_room;  // the run: half of a full queue written
    std::condition_variable m_moved; // the run: a page done, or all done
    std::deque<Job> m_waiting;
    std::vector<Written> m_written;
    std::deque<RunError> m_failures;
    size_t m_maxWaiting;
    qsizetype m_maxWaitingBytes;
    qsizetype m_waitingBytes = 0;
    bool m_busy = false;
    bool m_stop = false;
    // Each side is woken only while it waits: notifying a thread that is
    // not waiting costs a system call per page for nothing.
    bool m_threadWaiting = false;
    int m_runWaiting = 0;       // in Finish or Drop
    bool m_roomWaiting = false; // in Write, for room in the queue
    std::thread m_thread;
};

} // namespace storemill::generate
