#pragma once

#include "FtpClient.h"
#include "PipelinedSender.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Files of one remote directory sent over several connections at once. The
// item's own connection is one of them; the others are opened beside it when
// the first batch starts and kept (parked) from one batch to the next while the
// settings stay the same. Each connection sends on a thread of its own; the
// caller hands out one file at a time, whenever a connection is free, and
// learns the outcome of each from Wait, all on its own thread, so that the log
// lines of a file are written together and in the caller's order.
//
// Over plain FTP the extra connections send with a PipelinedSender, which
// spends fewer waits for the server per file; a server it does not get along
// with is then served by libcurl's connections (FtpClient) for the rest of the
// session, and the file it was sending goes again that way.
namespace storemill::publish {

class SendPool {
public:
    struct Outcome {
        int id = 0;
        bool ok = false;
        int errorCode = 0; // the connection's code when !ok
    };

    SendPool();
    ~SendPool();
    SendPool(const SendPool&) = delete;
    SendPool& operator=(const SendPool&) = delete;

    // Every command line of the extra connections (see FtpClient::SetCommandTrace).
    void SetCommandTrace(std::function<void(const QString&)> trace);
    // Called on the sending threads with each connection's progress.
    void SetProgressHandler(std::function<void(const FtpProgress&)> handler);

    // Starts a batch over `own` (connected, in the directory the files go to)
    // and up to connections - 1 more, opened with settings. An extra connection
    // that cannot be opened or enter the directory is left out: the batch goes
    // on over the others.
    void Start(FtpClient& own, const FtpSettings& settings, int connections);
    // Whether a file handed over now starts at once on a free connection.
    bool Free() const;
    // Hands over a file of the directory; its outcome comes back from Wait with id.
    void Submit(int id, const QString& localPath, const QString& remoteName, bool mayExist);
    // The next outcome, waiting up to waitMs for one (or, with orFree, until a
    // connection is free); nothing when none came.
    std::optional<Outcome> Wait(int waitMs, bool orFree = false);
    // Files handed over whose outcome has not been taken yet.
    int Outstanding() const;
    // Ends the batch: no more files start, the ones under way finish (or, with
    // interrupt, are stopped), the threads end and `own` is the caller's again.
    // Outcomes not yet taken are returned in the order they came.
    std::vector<Outcome> Finish(bool interrupt);
    // Closes the extra connections.
    void Close();

private:
    struct Job {
        int id = 0;
        QString localPath;
        QString remoteName;
        bool mayExist = true;
    };
    // An extra connection: the pipelined one when it can serve, else libcurl's.
    struct Lane {
        std::unique_ptr<FtpClient> client;
        std::unique_ptr<PipelinedSender> sender;
    };
    void Run(FtpClient& client, bool extra, PipelinedSender* sender);
    // Sends over the pipelined connection until the batch ends (true), or
    // until the server turns out not to get along with it (false): then
    // `job`, when set, still has to go.
    bool RunPipelined(PipelinedSender& sender, std::optional<Job>& job, bool& healthy);
    // Under the lock: records the outcome of a file sent.
    void Record(const Outcome& outcome);

    std::vector<Lane> m_extra;
    std::vector<std::thread> m_threads;
    FtpSettings m_settings;
    QString m_directory;
    std::function<void(const QString&)> m_trace;
    std::function<void(const FtpProgress&)> m_progress;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // a job or the end for the threads
    std::condition_variable m_finished; // an outcome for the caller
    std::deque<Job> m_jobs;
    std::deque<Outcome> m_outcomes;
    std::vector<FtpClient*> m_connecting; // extra connections still logging in
    std::vector<PipelinedSender*> m_connectingSenders;
    // Whether the extra connections send with PipelinedSender: plain FTP, and
    // the server has not answered one of them unexpectedly since Close.
    bool m_pipelined = false;
    std::atomic<bool> m_pipelinedRefused = false;
    int m_idle = 0;
    int m_outstanding = 0;
    bool m_stopping = false;
    bool m_interrupted = false; // files not yet started are dropped
};

} // namespace storemill::publish
