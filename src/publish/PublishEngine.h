#pragma once

#include "FtpClient.h"
#include "PublishSettings.h"
#include "SessionItems.h"

#include "shell/Progress.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The publish engine: copies the generated store to the web server item by
// item, sending what changed, deleting what the store no longer uses and
// setting the permissions the order scripts need, with retries, Cancel, a
// summary and the list of errors met. Everything it does goes to the activity
// log; while a run is active every logged line also goes to the activity observer.
namespace storemill::publish {

class FtpClient;
class SendPool;

// The hint added to a failure in an item's remote path when the login starts
// in loginDirectory (not the root) and remotePath (server path form) is taken
// from the root; empty when it does not apply.
QString HomeFolderHint(const QString& loginDirectory, const QString& remotePath);

// The last lines of a run as the publish window lists them: at most 250, the
// oldest dropped first.
class ActivityLines {
public:
    static constexpr int kMaxLines = 250;
    void Add(const QString& line);
    const std::deque<QString>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    std::deque<QString> m_lines;
};

class PublishEngine {
public:
    PublishEngine(std::vector<SessionItem> items, PublishSettings settings);
    ~PublishEngine();
    PublishEngine(const PublishEngine&) = delete;
    PublishEngine& operator=(const PublishEngine&) = delete;

    // Runs items first to last (numbered from 1, both included) and writes the
    // summary. Stops early when Cancel is requested; never throws.
    void RunPublishSession(int firstItem, int lastItem);

    // Run state.
    bool PublishActive() const { return m_publishActive; }
    bool CancelRequested() const { return m_cancelRequested; }
    // The window's Cancel button sets it; the engine stops at its next check.
    // The window clears it before a run.
    void SetCancelRequested(bool cancel) { m_cancelRequested = cancel; }
    int FilesTransferred() const { return m_filesTransferred; }
    int FilesDeleted() const { return m_filesDeleted; }
    int ErrorCount() const { return static_cast<int>(m_errorList.size()); }
    const QStringList& ErrorList() const { return m_errorList; }
    int ConnectRetries() const { return m_connectRetries; }
    // The items given up in the last run, in run order, each with the fault
    // that stopped it.
    struct SkippedItem {
        QString itemName;
        QString reason;
    };
    const std::vector<SkippedItem>& SkippedItems() const { return m_skippedItems; }
    // The progress panel: the current file's percentage, 0 between files.
    int ProgressPercent() const { return m_progressPercent; }

    // Told every line logged while the run is active, whatever its level
    // (LogLine), each change of the current file's percentage (Progress) and
    // the run's error boxes (Ask); its Cancel is polled with each of them.
    // Not owned; nullptr: none.
    void SetObserver(shell::ProgressObserver* observer);
    // Every command line sent to the server (the password hidden); diagnostics and tests.
    void SetCommandTrace(std::function<void(const QString&)> trace);
    // An item whose directory work fails is repeated until it succeeds or Cancel
    // is requested. Unattended runs, where nobody can cancel, set a limit: after
    // that many repeats the item is skipped like one that cannot connect. 0: no limit.
    void SetDirectoryRepeatLimit(int repeats) { m_directoryRepeatLimit = repeats; }

private:
    enum class SyncOutcome { Done, Repeat, Skipped };
    struct DirectoryFailure {
        QString context;
        bool retry = true; // false: another attempt cannot mend it, the item is skipped
    };

    // Processes the item on the open connection.
    void RunItems(int firstItem, int lastItem);
    SyncOutcome SyncDirectory(const SessionItem& item, int repeatsSoFar);
    // Enters the item's remote directory, creating what is missing; false when
    // Cancel stopped it on the way.
    bool WalkRemotePath(const SessionItem& item);
    void SetPermissions(const SessionItem& item);
    // While the pool sends: Cancel polled, the latest progress shown.
    void ForwardPoolProgress();
    [[noreturn]] void Fail(const QString& context);
    // Fail for a directory of the item's remote path that cannot be created or
    // entered. When the login starts in a folder other than the root and the
    // path is taken from the root, the text also names that folder and the path
    // probably meant below it, and the item is not repeated.
    [[noreturn]] void FailInPath(const QString& context, const SessionItem& item);
    void AddError(const QString& entry);
    // Gives up the item: the "Skipping ... and trying next session item" entry
    // in the log and the error list, retries reset, error code cleared.
    void SkipItem(const QString& what, const SessionItem& item);
    // The fault for which an earlier item gave up this item's server or
    // login; empty when there is none.
    QString GivenUpFor(const SessionItem& item) const;
    void ShowErrorBox(const QString& description, int number);
    void SetProgress(int percent);
    void PollCancel();
    void WriteSummary();

    std::vector<SessionItem> m_items;
    PublishSettings m_settings;
    std::unique_ptr<FtpClient> m_client;
    // The connections beside m_client that send files at the same time.
    std::unique_ptr<SendPool> m_pool;
    FtpSettings m_connectionSettings; // the current item's
    // While the pool sends, the connections report progress here (-1: none yet).
    std::atomic<bool> m_poolSending = false;
    std::atomic<int> m_poolPercent = -1;

    bool m_publishActive = false;
    bool m_cancelRequested = false;
    int m_filesTransferred = 0;
    int m_filesDeleted = 0;
    QStringList m_errorList;
    std::vector<SkippedItem> m_skippedItems;
    // Servers (host and port) and logins (server, name and password) given up
    // in this run, with the fault's text.
    QHash<QString, QString> m_givenUp;
    int m_connectRetries = 0;
    QString m_failureContext;
    QString m_loginDirectory;
    QString m_rootPrefix;
    QStringList m_excludeMasks;
    int m_progressPercent = 0;
    int m_directoryRepeatLimit = 0;

    shell::ProgressObserver* m_observer = nullptr;
};

} // namespace storemill::publish
