#include "SendPool.h"

#include "FtpErrors.h"

#include <algorithm>
#include <chrono>

namespace storemill::publish {

SendPool::SendPool() = default;

SendPool::~SendPool() {
    Finish(true);
    Close();
}

void SendPool::SetCommandTrace(std::function<void(const QString&)> trace) {
    m_trace = std::move(trace);
    for (const auto& client : m_extra)
        client->SetCommandTrace(m_trace);
}

void SendPool::SetProgressHandler(std::function<void(const FtpProgress&)> handler) {
    m_progress = std::move(handler);
    for (const auto& client : m_extra)
        client->SetProgressHandler(m_progress);
}

void SendPool::Start(FtpClient& own, const FtpSettings& settings, int connections) {
    Finish(false);
    m_settings = settings;
    // Nobody can answer a question about the server's key on a sending
    // thread: the extra connections take only keys already known.
    m_settings.acceptUnknownHost = nullptr;
    m_directory = own.Pwd();
    m_stopping = false;
    m_idle = 0;
    m_outstanding = 0;
    m_jobs.clear();
    m_outcomes.clear();
    // Without the directory's path the other connections could not find it.
    const int extra = m_directory.isEmpty() ? 0 : std::max(0, connections - 1);
    while (static_cast<int>(m_extra.size()) < extra) {
        auto client = std::make_unique<FtpClient>();
        if (m_trace)
            client->SetCommandTrace(m_trace);
        if (m_progress)
            client->SetProgressHandler(m_progress);
        m_extra.push_back(std::move(client));
    }
    m_threads.emplace_back([this, &own] { Run(own, false); });
    for (int i = 0; i < extra; ++i)
        m_threads.emplace_back(
            [this, client = m_extra[static_cast<size_t>(i)].get()] { Run(*client, true); });
}

void SendPool::Run(FtpClient& client, bool extra) {
    if (extra) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_connecting.push_back(&client);
        }
        const bool connected = client.Connect(m_settings) && client.Connected();
        {
            const std::lock_guard lock(m_mutex);
            m_connecting.erase(std::find(m_connecting.begin(), m_connecting.end(), &client));
        }
        if (!connected) {
            client.Abort();
            return;
        }
        client.EnterProvenDirectory(m_directory);
    }
    std::unique_lock lock(m_mutex);
    ++m_idle;
    m_finished.notify_all(); // one more free connection
    bool healthy = true;
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty() || (m_stopping && m_interrupted))
            break;
        const Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        --m_idle;
        lock.unlock();
        client.ClearError();
        Outcome outcome;
        outcome.id = job.id;
        outcome.ok = client.Send(job.localPath, job.remoteName, job.mayExist);
        outcome.errorCode = outcome.ok ? kFtpOk : client.ErrorCode();
        lock.lock();
        healthy = outcome.ok;
        m_outcomes.push_back(outcome);
        ++m_idle;
        m_finished.notify_all();
        if (!healthy && extra)
            break; // this connection takes no more files
    }
    --m_idle;
    lock.unlock();
    if (extra) {
        if (healthy && client.Connected())
            client.Park();
        else
            client.Abort();
    }
}

bool SendPool::Free() const {
    const std::lock_guard lock(m_mutex);
    return m_idle > static_cast<int>(m_jobs.size());
}

void SendPool::Submit(int id, const QString& localPath, const QString& remoteName, bool mayExist) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back({id, localPath, remoteName, mayExist});
        ++m_outstanding;
    }
    m_wake.notify_one();
}

std::optional<SendPool::Outcome> SendPool::Wait(int waitMs, bool orFree) {
    std::unique_lock lock(m_mutex);
    m_finished.wait_for(lock, std::chrono::milliseconds(waitMs), [this, orFree] {
        return !m_outcomes.empty() || (orFree && m_idle > static_cast<int>(m_jobs.size()));
    });
    if (m_outcomes.empty())
        return std::nullopt;
    const Outcome outcome = m_outcomes.front();
    m_outcomes.pop_front();
    --m_outstanding;
    return outcome;
}

int SendPool::Outstanding() const {
    const std::lock_guard lock(m_mutex);
    return m_outstanding;
}

std::vector<SendPool::Outcome> SendPool::Finish(bool interrupt) {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_interrupted = interrupt;
        // A connection still logging in holds nobody's file: it is stopped.
        for (FtpClient* client : m_connecting)
            client->Interrupt();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    std::vector<Outcome> left(m_outcomes.begin(), m_outcomes.end());
    for (const Job& job : m_jobs)
        left.push_back({job.id, false, kFtpTransferAborted});
    m_outcomes.clear();
    m_jobs.clear();
    m_outstanding = 0;
    m_idle = 0;
    m_interrupted = false;
    return left;
}

void SendPool::Close() {
    for (const auto& client : m_extra)
        client->Disconnect(); // parked ones too
}

} // namespace storemill::publish
