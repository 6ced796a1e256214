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
    for (const Lane& lane : m_extra) {
        lane.client->SetCommandTrace(m_trace);
        lane.sender->SetCommandTrace(m_trace);
    }
}

void SendPool::SetProgressHandler(std::function<void(const FtpProgress&)> handler) {
    m_progress = std::move(handler);
    for (const Lane& lane : m_extra) {
        lane.client->SetProgressHandler(m_progress);
        lane.sender->SetProgressHandler(m_progress);
    }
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
    // The pipelined connections speak plain FTP only: not where the item's
    // own connection is encrypted, or must be.
    m_pipelined = !m_pipelinedRefused && settings.protocol == FtpProtocol::Ftp &&
                  settings.tls != FtpTls::Required && !own.Encrypted();
    // Without the directory's path the other connections could not find it.
    const int extra = m_directory.isEmpty() ? 0 : std::max(0, connections - 1);
    while (static_cast<int>(m_extra.size()) < extra) {
        Lane lane{std::make_unique<FtpClient>(), std::make_unique<PipelinedSender>()};
        if (m_trace) {
            lane.client->SetCommandTrace(m_trace);
            lane.sender->SetCommandTrace(m_trace);
        }
        if (m_progress) {
            lane.client->SetProgressHandler(m_progress);
            lane.sender->SetProgressHandler(m_progress);
        }
        m_extra.push_back(std::move(lane));
    }
    m_threads.emplace_back([this, &own] { Run(own, false, nullptr); });
    for (int i = 0; i < extra; ++i) {
        const Lane& lane = m_extra[static_cast<size_t>(i)];
        m_threads.emplace_back(
            [this, client = lane.client.get(), sender = lane.sender.get()] { Run(*client, true, sender); });
    }
}

void SendPool::Record(const Outcome& outcome) {
    m_outcomes.push_back(outcome);
    m_finished.notify_all();
}

bool SendPool::RunPipelined(PipelinedSender& sender, std::optional<Job>& job, bool& healthy) {
    std::unique_lock lock(m_mutex);
    bool free = true;
    ++m_idle;
    m_finished.notify_all();                        // one more free connection
    const auto take = [&]() -> std::optional<Job> { // under the lock
        if (m_jobs.empty() || (m_stopping && m_interrupted))
            return std::nullopt;
        Job next = std::move(m_jobs.front());
        m_jobs.pop_front();
        free = false;
        --m_idle;
        return next;
    };
    // Under the lock, when this connection takes no more files: a file asked
    // ahead for goes back to the others, and the connection is not free.
    const auto giveBack = [&](std::optional<Job>& left) {
        if (left) {
            m_jobs.push_front(std::move(*left));
            left.reset();
            m_wake.notify_one();
        }
        if (free) {
            free = false;
            --m_idle;
        }
    };
    for (;;) {
        if (!job) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            job = take();
            if (!job)
                break;
        }
        lock.unlock();
        PipelinedSender::Outcome result = sender.Begin(job->localPath, job->remoteName);
        std::optional<Job> next;
        if (result == PipelinedSender::Outcome::Pending) {
            // Free for the next file while this one's last reply is on its
            // way: a file handed over meanwhile has its data connection
            // asked for at once.
            lock.lock();
            free = true;
            ++m_idle;
            m_finished.notify_all();
            lock.unlock();
            // (Once the next file is in hand, or the server takes too long,
            // End waits for the reply alone, up to the time-out.)
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::seconds(std::max(1, m_settings.timeoutSeconds));
            for (;;) {
                lock.lock();
                next = take();
                lock.unlock();
                if (next) {
                    sender.AskAhead();
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline || sender.AwaitReply(100))
                    break;
            }
            result = sender.End();
        }
        lock.lock();
        if (result == PipelinedSender::Outcome::Unsupported) {
            giveBack(next);
            return false; // `job` goes through libcurl
        }
        Outcome outcome;
        outcome.id = job->id;
        outcome.ok = result == PipelinedSender::Outcome::Sent;
        outcome.errorCode = outcome.ok ? kFtpOk : sender.ErrorCode();
        job.reset();
        healthy = outcome.ok;
        if (!outcome.ok) {
            giveBack(next);
            lock.unlock();
            const bool settled = sender.Connected() && sender.Settle();
            lock.lock();
            healthy = false;
            if (settled && outcome.errorCode != kFtpTransferAborted)
                healthy = true; // a refused file leaves the connection usable
            Record(outcome);
            return true;
        }
        Record(outcome);
        job = std::move(next);
        if (!job && !free) {
            free = true;
            ++m_idle;
            m_finished.notify_all();
        }
    }
    if (free)
        --m_idle;
    return true;
}

void SendPool::Run(FtpClient& client, bool extra, PipelinedSender* sender) {
    std::optional<Job> job; // a file the pipelined connection could not send
    if (extra) {
        bool healthy = true;
        if (m_pipelined && !m_pipelinedRefused) {
            {
                const std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
                m_connectingSenders.push_back(sender);
            }
            const bool connected = sender->Connect(m_settings);
            {
                const std::lock_guard lock(m_mutex);
                m_connectingSenders.erase(
                    std::find(m_connectingSenders.begin(), m_connectingSenders.end(), sender));
            }
            if (connected) {
                sender->EnterDirectory(m_directory);
                if (RunPipelined(*sender, job, healthy)) {
                    if (!healthy)
                        sender->Abort();
                    return;
                }
            } else if (!sender->Unsupported()) {
                return; // left out, as a libcurl connection that cannot log in
            }
            // The server does not get along with this sender: libcurl's
            // connections serve it for the rest of the session.
            m_pipelinedRefused = true;
            sender->Abort();
        }
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping && !job)
                return;
            m_connecting.push_back(&client);
        }
        const bool connected = client.Connect(m_settings) && client.Connected();
        {
            const std::lock_guard lock(m_mutex);
            m_connecting.erase(std::find(m_connecting.begin(), m_connecting.end(), &client));
            if (!connected && job) {
                m_jobs.push_front(std::move(*job)); // another connection takes it
                job.reset();
                m_wake.notify_one();
            }
        }
        if (!connected) {
            client.Abort();
            return;
        }
        client.EnterProvenDirectory(m_directory);
    }
    std::unique_lock lock(m_mutex);
    if (!job) {
        ++m_idle;
        m_finished.notify_all(); // one more free connection
    }
    bool healthy = true;
    for (;;) {
        if (!job) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty() || (m_stopping && m_interrupted))
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            --m_idle;
        }
        lock.unlock();
        client.ClearError();
        Outcome outcome;
        outcome.id = job->id;
        outcome.ok = client.Send(job->localPath, job->remoteName, job->mayExist);
        outcome.errorCode = outcome.ok ? kFtpOk : client.ErrorCode();
        job.reset();
        lock.lock();
        healthy = outcome.ok;
        Record(outcome);
        ++m_idle;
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
    // A pipelined connection waiting for a file's last reply takes the next
    // one meanwhile.
    if (m_pipelined) {
        for (const Lane& lane : m_extra)
            lane.sender->Wake();
    }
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
        for (PipelinedSender* sender : m_connectingSenders)
            sender->Interrupt();
    }
    m_wake.notify_all();
    for (const Lane& lane : m_extra)
        lane.sender->Wake();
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
    for (const Lane& lane : m_extra) {
        lane.client->Disconnect(); // parked ones too
        lane.sender->Disconnect();
    }
    m_pipelinedRefused = false;
}

} // namespace storemill::publish
