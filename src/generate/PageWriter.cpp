#include "PageWriter.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace storemill::generate {

namespace {

RunError WriteFailure(const QString& path, int errorNumber) {
    return RunError(kErrorPathFileAccess, QStringLiteral("Path/File access error (writing ") + path +
                                              QStringLiteral(": ") +
                                              QString::fromLocal8Bit(std::strerror(errorNumber)) + u')');
}

// The directory a page goes into, kept open while its pages are written, so
// that each page is created by its name alone instead of a walk along its
// whole path (a hundred thousand pages go into items/).
class PageDirectory {
public:
    PageDirectory() = default;
    ~PageDirectory() { Close(); }
    PageDirectory(const PageDirectory&) = delete;
    PageDirectory& operator=(const PageDirectory&) = delete;

    // The descriptor for path's directory and path's name in it; AT_FDCWD
    // and the whole path when the directory cannot be opened.
    int For(const QByteArray& path, QByteArray& name) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0) {
            name = path;
            return AT_FDCWD;
        }
        const QByteArrayView directory = QByteArrayView(path).first(slash);
        if (m_fd < 0 || directory != m_path) {
            Close();
            m_path = directory.toByteArray();
            m_fd = ::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (m_fd < 0) {
            name = path;
            return AT_FDCWD;
        }
        name = path.sliced(slash + 1);
        return m_fd;
    }

private:
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
};

// Creates path and writes bytes into it; false (and no file) when path
// already exists. Throws RunError.
bool CreateWith(PageDirectory& directory, const QString& path, const QByteArray& bytes,
                std::optional<PageFileStamp>& stamp) {
    const QByteArray fullName = QFile::encodeName(path);
    QByteArray name;
    const int at = directory.For(fullName, name);
    const int fd = ::openat(at, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw WriteFailure(path, errno);
    }
    int failure = 0;
    qsizetype done = 0;
    while (done < bytes.size() && failure == 0) {
        const ssize_t put = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put > 0)
            done += put;
        else if (put < 0 && errno != EINTR)
            failure = errno;
    }
    if (failure == 0)
        stamp = PageFileStampOf(fd);
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlinkat(at, name.constData(), 0);
        throw WriteFailure(path, failure);
    }
    return true;
}

} // namespace

PageWriter::PageWriter(size_t maxWaiting, qsizetype maxWaitingBytes)
    : m_maxWaiting(std::max<size_t>(1, maxWaiting)),
      m_maxWaitingBytes(std::max<qsizetype>(1, maxWaitingBytes)) {
    m_thread = std::thread([this] { Run(); });
}

PageWriter::~PageWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_waiting.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

bool PageWriter::HalfEmpty() const {
    return m_waiting.size() <= m_maxWaiting / 2 && m_waitingBytes <= m_maxWaitingBytes / 2;
}

void PageWriter::ThrowFailure(std::unique_lock<std::mutex>& lock) {
    if (m_failures.empty())
        return;
    const RunError failure = m_failures.front();
    m_failures.pop_front();
    lock.unlock();
    throw failure;
}

void PageWriter::Write(QString path, QByteArray bytes, quint64 inputs, quint64 content, qint64 item) {
    std::unique_lock lock(m_mutex);
    ThrowFailure(lock);
    if (m_waiting.size() >= m_maxWaiting || m_waitingBytes >= m_maxWaitingBytes) {
        // A full queue is waited on until half of it is written, not page
        // by page: one wake-up for many pages instead of one each. A queue
        // full of bytes may hold fewer pages than wake the thread.
        if (m_threadWaiting)
            m_wake.notify_one();
        m_roomWaiting = true;
        m_room.wait(lock, [&] { return HalfEmpty(); });
        m_roomWaiting = false;
    }
    Job job;
    job.written.path = path;
    job.written.inputs = inputs;
    job.written.content = content;
    job.written.item = item;
    job.path = std::move(path);
    job.bytes = std::move(bytes);
    m_waitingBytes += job.bytes.size();
    m_waiting.push_back(std::move(job));
    // A sleeping thread is woken for a few pages at a time, not for each.
    const bool wake = m_threadWaiting && m_waiting.size() >= std::min(kPagesPerWakeUp, m_maxWaiting);
    lock.unlock();
    if (wake)
        m_wake.notify_one();
}

void PageWriter::Finish() {
    std::unique_lock lock(m_mutex);
    if (m_threadWaiting && !m_waiting.empty())
        m_wake.notify_one();
    ++m_runWaiting;
    m_moved.wait(lock, [&] { return (m_waiting.empty() && !m_busy) || !m_failures.empty(); });
    --m_runWaiting;
    ThrowFailure(lock);
}

void PageWriter::Drop() {
    std::unique_lock lock(m_mutex);
    m_waiting.clear();
    m_waitingBytes = 0;
    ++m_runWaiting;
    m_moved.wait(lock, [&] { return !m_busy; });
    --m_runWaiting;
    m_failures.clear();
}

std::vector<PageWriter::Written> PageWriter::TakeWritten() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_written, {});
}

void PageWriter::Run() {
    PageDirectory directory;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_stop && m_waiting.empty()) {
            m_threadWaiting = true;
            m_wake.wait(lock, [&] { return m_stop || !m_waiting.empty(); });
            m_threadWaiting = false;
        }
        if (m_stop)
            return;
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_waitingBytes -= job.bytes.size();
        m_busy = true;
        const bool roomWanted = m_roomWaiting && HalfEmpty();
        lock.unlock();
        if (roomWanted)
            m_room.notify_one();
        std::optional<RunError> failure;
        try {
            if (!CreateWith(directory, job.path, job.bytes, job.written.stamp)) {
                WriteFileAtomically(job.path, job.bytes);
                job.written.stamp = PageFileStampOf(job.path);
            }
        } catch (const RunError& e) {
            failure = e;
        }
        job.bytes = QByteArray();
        lock.lock();
        if (failure)
            m_failures.push_back(*failure);
        else
            m_written.push_back(std::move(job.written));
        m_busy = false;
        if (m_runWaiting > 0)
            m_moved.notify_all();
    }
}

} // namespace storemill::generate
