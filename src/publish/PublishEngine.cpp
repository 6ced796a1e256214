#include "PublishEngine.h"

#include "CartExpiry.h"
#include "ChangeTest.h"
#include "FileMask.h"
#include "FtpClient.h"
#include "FtpErrors.h"
#include "RemoteListing.h"
#include "SendPool.h"
#include "shell/AppState.h"
#include "shell/Events.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Prompter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <exception>
#include <future>
#include <mutex>
#include <optional>

namespace storemill::publish {

using shell::LogLevel;
using shell::WriteLog;

namespace {

const QString kAsterisks = QString(31, u'*');
const QString kDashes = QString(32, u'-');

// The mirror of the activity log into the run's observer, removed however the run ends.
class LogMirrorGuard {
public:
    explicit LogMirrorGuard(std::function<void(const QString&)> mirror) {
        shell::SetLogMirror(std::move(mirror));
    }
    ~LogMirrorGuard() { shell::SetLogMirror({}); }
    LogMirrorGuard(const LogMirrorGuard&) = delete;
    LogMirrorGuard& operator=(const LogMirrorGuard&) = delete;
};

QString RetryingText(const QString& what, const SessionItem& item) {
    return what + QStringLiteral(": Retrying ") + item.itemName + QStringLiteral(" in ") +
           QString::number(item.retryWaitSeconds) + QStringLiteral(" seconds.");
}

// The pause before another attempt at an item. STOREMILL_RETRY_WAIT_SCALE (a
// factor of 0 or more) shortens it for tests that run the program against a
// server that refuses; the log still names the item's own wait.
void WaitBeforeRetry(const SessionItem& item) {
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("STOREMILL_RETRY_WAIT_SCALE").toDouble(&ok);
        return ok && value >= 0 ? value : 1.0;
    }();
    shell::WaitSeconds(item.retryWaitSeconds * scale);
}

QString SkippingText(const QString& what, const SessionItem& item) {
    return what + QStringLiteral(": Skipping ") + item.itemName +
           QStringLiteral(" and trying next session item");
}

// Faults that another attempt cannot mend: the server refused the login, or
// its name means nothing. Every item that would meet them again is given up.
// (A refused SSH host key is one too, see RunItems.)
bool IsHopelessConnectFault(int code) {
    return code == kFtpCannotLogin || code == kFtpInvalidHostname;
}

// The question about an SSH server whose host key is not yet known.
shell::Message UnknownHostQuestion(const HostKeyQuestion& question) {
    shell::Message message;
    message.title = QStringLiteral("Unknown SSH Server");
    message.text = QStringLiteral("The SSH server ") + question.host +
                   QStringLiteral(" is not known on this computer. Its host key is:") + u'\n' +
                   question.keyType + u' ' + question.fingerprint + u'\n' + u'\n' +
                   QStringLiteral("Accept it only if this fingerprint is the one your hosting provider "
                                  "gives for the server. Do you want to accept this key, remember it in ") +
                   question.knownHostsFile + QStringLiteral(" and publish to this server?");
    message.icon = shell::Icon::Warning;
    message.buttons = shell::Buttons::YesNo;
    message.defaultAnswer = shell::Answer::No;
    message.safeAnswer = shell::Answer::No;
    return message;
}

// The server an item connects to, as one text: the host in lower case and the port.
QString ServerKey(const SessionItem& item) {
    const QString host = item.host.trimmed();
    const std::optional<FtpAddress> address = ParseFtpAddress(host, item.port);
    return address ? address->host.toLower() + u':' + QString::number(address->port) : host.toLower();
}

// The account an item logs in with on its server.
QString LoginKey(const SessionItem& item) {
    return ServerKey(item) + u'\n' + item.loginName.trimmed() + u'\n' + item.password.trimmed();
}

FtpSettings ConnectionSettings(const SessionItem& item) {
    FtpSettings settings;
    settings.protocol = item.protocol;
    settings.privateKeyFile = item.privateKeyFile;
    settings.knownHostsFile = item.knownHostsFile;
    settings.host = item.host.trimmed();
    settings.userName = item.loginName.trimmed();
    settings.password = item.password.trimmed();
    settings.port = item.port;
    settings.timeoutSeconds = item.timeoutSeconds;
    settings.tls = item.tls;
    settings.caFile = item.caFile;
    return settings;
}

// A local directory that can be listed: an absolute path to an existing directory.
bool LocalDirectoryExists(const QString& path) {
    const QFileInfo info(path);
    return !path.trimmed().isEmpty() && info.isAbsolute() && info.isDir();
}

// The ordinary files of a local directory, in the order the file system lists
// them; their sizes and dates come with the listing. Files whose names begin
// with a dot (a merchant's .htaccess) belong to the store like any other.
QFileInfoList ListLocalFiles(const QString& directory) {
    if (!LocalDirectoryExists(directory))
        return {};
    return QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// A remote file that deletion never touches: one whose name begins with a dot
// is the server's or the merchant's (.htaccess, .ftpquota), whatever the store holds.
bool IsRemoteDotFile(const RemoteFile& remote) {
    return remote.name.startsWith(u'.');
}

} // namespace

void ActivityLines::Add(const QString& line) {
    if (static_cast<int>(m_lines.size()) >= kMaxLines)
        m_lines.pop_front();
    m_lines.push_back(line);
}

PublishEngine::PublishEngine(std::vector<SessionItem> items, PublishSettings settings)
    : m_items(std::move(items)), m_settings(std::move(settings)), m_client(std::make_unique<FtpClient>()),
      m_pool(std::make_unique<SendPool>()) {
    const auto progress = [this](const FtpProgress& progress) {
        if (progress.length == 0)
            return;
        // The sending threads leave the panel to the run's own thread.
        if (m_poolSending)
            m_poolPercent = progress.percent;
        else
            SetProgress(progress.percent);
    };
    m_client->SetProgressHandler(progress);
    m_pool->SetProgressHandler(progress);
}

PublishEngine::~PublishEngine() = default;

void PublishEngine::SetObserver(shell::ProgressObserver* observer) {
    m_observer = observer;
}

void PublishEngine::PollCancel() {
    if (m_observer && m_observer->CancelRequested())
        m_cancelRequested = true;
}

void PublishEngine::SetCommandTrace(std::function<void(const QString&)> trace) {
    std::function<void(const QString&)> shared;
    if (trace) {
        // Several connections may send at once: one line at a time.
        shared = [trace = std::move(trace), mutex = std::make_shared<std::mutex>()](const QString& line) {
            const std::lock_guard lock(*mutex);
            trace(line);
        };
    }
    m_client->SetCommandTrace(shared);
    m_pool->SetCommandTrace(shared);
}

void PublishEngine::ForwardPoolProgress() {
    PollCancel();
    const int percent = m_poolPercent.exchange(-1);
    if (percent >= 0)
        SetProgress(percent);
}

void PublishEngine::SetProgress(int percent) {
    if (percent == m_progressPercent)
        return;
    m_progressPercent = percent;
    if (m_observer) {
        shell::ProgressState state;
        state.percent = percent;
        m_observer->Progress(state);
        PollCancel();
    }
}

void PublishEngine::SkipItem(const QString& what, const SessionItem& item) {
    const QString entry = SkippingText(what, item);
    WriteLog(entry, LogLevel::ErrorsOnly);
    AddError(entry);
    m_skippedItems.push_back({item.itemName, what});
    m_connectRetries = 0;
    m_client->ClearError();
}

QString PublishEngine::GivenUpFor(const SessionItem& item) const {
    if (const auto server = m_givenUp.constFind(ServerKey(item)); server != m_givenUp.constEnd())
        return *server;
    return m_givenUp.value(LoginKey(item));
}

void PublishEngine::AddError(const QString& entry) {
    m_errorList << entry;
}

void PublishEngine::Fail(const QString& context) {
    throw DirectoryFailure{context};
}

void PublishEngine::ShowErrorBox(const QString& description, int number) {
    shell::Message message;
    message.text = QStringLiteral("An error has occurred: ") + u'\n' + description + QStringLiteral(": ") +
                   QString::number(number);
    message.buttons = shell::Buttons::Ok;
    message.defaultAnswer = shell::Answer::Ok;
    if (m_observer)
        m_observer->Ask(message);
    else
        shell::Prompt().Ask(message);
}

void PublishEngine::RunPublishSession(int firstItem, int lastItem) {
    // A verbose publish writes a line or more per file.
    const shell::LogSession log;
    m_publishActive = true;
    m_filesDeleted = 0;
    m_filesTransferred = 0;
    m_errorList.clear();
    m_skippedItems.clear();
    m_givenUp.clear();
    m_connectRetries = 0;
    {
        const LogMirrorGuard mirror([this](const QString& line) {
            if (m_observer) {
                m_observer->LogLine(line);
                PollCancel();
            }
        });
        try {
            RunItems(firstItem, lastItem);
        } catch (const std::exception& error) {
            // Only the activity observer can get here: the items handle their own errors.
            shell::SetLogMirror({});
            m_client->Abort();
            const QString description = QString::fromLocal8Bit(error.what());
            ShowErrorBox(description, 0);
            AddError(description);
            WriteLog(description, LogLevel::ErrorsOnly);
        }
        m_client->Disconnect();
        m_pool->Close();
        m_publishActive = false;
    }
    WriteSummary();
}

void PublishEngine::RunItems(int firstItem, int lastItem) {
    WriteLog(kAsterisks, LogLevel::Terse);
    WriteLog(QStringLiteral("Starting transfer of catalog ") + m_settings.storeName, LogLevel::Terse);

    const int first = std::max(1, firstItem);
    const int last = std::min(lastItem, static_cast<int>(m_items.size()));
    for (int number = first; number <= last && !m_cancelRequested; ++number) {
        const SessionItem& item = m_items[static_cast<size_t>(number - 1)];
        // What failed for an earlier item is reported once: the items that
        // would meet it again are passed over without connecting.
        if (const QString reason = GivenUpFor(item); !reason.isEmpty()) {
            WriteLog(reason + QStringLiteral(": Skipping ") + item.itemName +
                         QStringLiteral(" without connecting again"),
                     LogLevel::Terse);
            m_skippedItems.push_back({item.itemName, reason});
            continue;
        }
        int repeats = 0;
        while (!m_cancelRequested) {
            try {
                FtpSettings settings = ConnectionSettings(item);
                // An unknown SSH host is accepted only when the merchant agrees;
                // nobody can agree during an unattended run.
                if (!shell::App().autoRunActive) {
                    settings.acceptUnknownHost = [this](const HostKeyQuestion& question) {
                        const shell::Message message = UnknownHostQuestion(question);
                        const shell::Answer answer =
                            m_observer ? m_observer->Ask(message) : shell::Prompt().Ask(message);
                        return answer == shell::Answer::Yes;
                    };
                }
                WriteLog(QStringLiteral("Connecting to: ") + settings.host, LogLevel::Terse);
                m_connectionSettings = settings;
                m_client->ClearError();
                if (!m_client->Connect(settings) || !m_client->Connected()) {
                    const int code = m_client->ErrorCode();
                    const QString text = FtpErrorText(code);
                    const bool hostKeyRefused = m_client->HostKeyRefused();
                    const QString hostKeyProblem = m_client->HostKeyProblem();
                    m_client->Abort();
                    if (hostKeyRefused) {
                        // Trying again meets the same key: the server is given up.
                        WriteLog(hostKeyProblem, LogLevel::ErrorsOnly);
                        AddError(hostKeyProblem);
                        SkipItem(text, item);
                        m_skippedItems.back().reason = hostKeyProblem;
                        m_givenUp.insert(ServerKey(item), text);
                        break;
                    }
                    const bool hopeless = IsHopelessConnectFault(code);
                    if (!hopeless && item.retryCount > m_connectRetries) {
                        ++m_connectRetries;
                        const QString entry = RetryingText(text, item);
                        AddError(entry);
                        WriteLog(entry, LogLevel::ErrorsOnly);
                        WriteLog(QStringLiteral("Waiting ") + QString::number(item.retryWaitSeconds) +
                                     QStringLiteral(" seconds before another attempt"),
                                 LogLevel::Verbose);
                        WaitBeforeRetry(item);
                        m_client->ClearError();
                        continue;
                    }
                    SkipItem(text, item);
                    // A refused login spares the server for other accounts; a
                    // name that is unknown, or a server that stayed out of
                    // reach through every retry, does not.
                    m_givenUp.insert(code == kFtpCannotLogin ? LoginKey(item) : ServerKey(item), text);
                    break;
                }

                WriteLog(QStringLiteral("Connected..."), LogLevel::Terse);
                SetProgress(0);
                m_excludeMasks = SplitExcludeMasks(item.excludeMasks);

                const SyncOutcome outcome = SyncDirectory(item, repeats);
                if (outcome == SyncOutcome::Repeat) {
                    ++repeats;
                    continue;
                }
                if (outcome == SyncOutcome::Skipped)
                    break;
                WriteLog(QStringLiteral("Disconnecting from: ") + settings.host, LogLevel::Terse);
                // The next item to the same server and login takes the
                // connection up again instead of logging in anew; the end of
                // the run closes it.
                m_client->Park();
                WriteLog(QStringLiteral("Disconnected..."), LogLevel::Terse);
                break;
            } catch (const std::exception& error) {
                m_client->Abort();
                const QString description = QString::fromLocal8Bit(error.what());
                ShowErrorBox(description, 0);
                SkipItem(description, item);
                break;
            }
        }
    }
}

void PublishEngine::WriteSummary() {
    if (m_cancelRequested)
        WriteLog(QStringLiteral("User request to cancel session transfer."), LogLevel::Terse);
    WriteLog(kDashes, LogLevel::Terse);
    WriteLog(QStringLiteral("Remote publish of ") + m_settings.storeName + QStringLiteral(" complete"),
             LogLevel::Terse);
    WriteLog(m_filesTransferred == 0
                 ? QStringLiteral("No files transferred")
                 : QString::number(m_filesTransferred) + QStringLiteral(" files transferred"),
             LogLevel::Terse);
    WriteLog(m_filesDeleted == 0 ? QStringLiteral("No files deleted")
                                 : QString::number(m_filesDeleted) + QStringLiteral(" files deleted"),
             LogLevel::Terse);
    if (m_errorList.isEmpty()) {
        WriteLog(QStringLiteral("No errors detected"), LogLevel::Terse);
    } else {
        WriteLog(QString::number(m_errorList.size()) + QStringLiteral(" Errors occurred, details follow:"),
                 LogLevel::Terse);
        for (const QString& entry : m_errorList)
            WriteLog(entry, LogLevel::Terse);
    }
    WriteLog(kAsterisks, LogLevel::Terse);
}

bool PublishEngine::WalkRemotePath(const SessionItem& item) {
    FtpClient& ftp = *m_client;
    m_failureContext = QStringLiteral("Unable to determine login directory using PWD");
    ftp.ClearError();
    const QString reply = ftp.Pwd();
    if (ftp.ErrorCode() != kFtpOk)
        Fail(QStringLiteral("Unable to determine login directory using PWD. The server does not support the "
                            "PWD command unable to continue"));
    m_loginDirectory = reply.trimmed();
    m_rootPrefix = m_loginDirectory.left(1);
    m_failureContext.clear();

    WriteLog(QStringLiteral("Processing ") + item.localPath.toLower(), LogLevel::Terse);

    WriteLog(QStringLiteral("Changing remote directory to: ") + m_loginDirectory, LogLevel::Verbose);
    ftp.ClearError();
    if (!ftp.ChangeDirectory(m_loginDirectory))
        Fail(QStringLiteral("Can not change to directory ") + m_loginDirectory);

    const QString& remotePath = item.remotePath;
    if (!remotePath.isEmpty() && (remotePath.startsWith(u'/') || remotePath.startsWith(u'\\'))) {
        WriteLog(QStringLiteral("Changing remote directory to: ") + m_rootPrefix, LogLevel::Verbose);
        ftp.ClearError();
        if (!ftp.ChangeDirectory(m_rootPrefix))
            FailInPath(QStringLiteral("Can not change to directory ") + m_rootPrefix, item);
    }

    // Every text that ends at a backslash is a component; what follows the last one is not.
    QStringList components = remotePath.split(u'\\');
    components.removeLast();
    for (const QString& component : components) {
        if (component.trimmed().isEmpty())
            continue;
        if (m_cancelRequested)
            return false;
        ftp.ClearError();
        WriteLog(QStringLiteral("Changing remote directory to: ") + component, LogLevel::Verbose);
        if (ftp.ChangeDirectory(component))
            continue;
        if (ftp.ErrorCode() != kFtpCannotAccessDirectory) {
            // Going on in the directory above would send the files to, and
            // delete files from, the wrong place.
            FailInPath(QStringLiteral("Can not change to directory ") + component, item);
        }
        ftp.ClearError();
        WriteLog(QStringLiteral("Directory does not exist, creating and changing to: ") + component,
                 LogLevel::Terse);
        if (!ftp.MakeDirectory(component))
            FailInPath(QStringLiteral("Unable to create remote directory ") + component.toLower(), item);
        if (!ftp.ChangeDirectory(component))
            FailInPath(QStringLiteral("Unable to change to newly created ") + component.toLower(), item);
    }
    return true;
}

namespace {
QString AddBackslashOnce(const QString& path) {
    return path.endsWith(u'\\') ? path : path + u'\\';
}
} // namespace

QString HomeFolderHint(const QString& loginDirectory, const QString& remotePath) {
    const QString login = loginDirectory.trimmed();
    if (login.isEmpty() || login == u"/" || login == u"\\" ||
        !(remotePath.startsWith(u'\\') || remotePath.startsWith(u'/')))
        return QString();
    QString under = login;
    under.replace(u'/', u'\\');
    if (!under.endsWith(u'\\'))
        under += u'\\';
    QString rest = remotePath;
    rest.replace(u'/', u'\\');
    // A path that already leads into the login folder was meant as it is.
    if (AddBackslashOnce(rest).startsWith(under, Qt::CaseInsensitive))
        return QString();
    while (rest.startsWith(u'\\'))
        rest.remove(0, 1);
    return QStringLiteral(". The login starts in the folder ") + login +
           QStringLiteral(", not in the server's root, and remote paths are taken from the root: "
                          "you probably meant ") +
           under + rest + QStringLiteral(" (or ") + rest + QStringLiteral(" without the leading \\)");
}

void PublishEngine::FailInPath(const QString& context, const SessionItem& item) {
    const QString hint = HomeFolderHint(m_loginDirectory, item.remotePath);
    if (hint.isEmpty())
        Fail(context);
    // Another attempt would meet the same folder: the item is given up at once.
    throw DirectoryFailure{context + hint, false};
}

void PublishEngine::SetPermissions(const SessionItem& item) {
    if (m_settings.serverType.toLower() != u"unix")
        return;
    QString command;
    switch (item.role) {
    case SessionItemRole::Scripts:
        m_failureContext = QStringLiteral(
            "Unable to set proper permissions on CGI program, please check your catalog preferences.");
        command =
            QStringLiteral("site chmod ") + QString::fromUtf8(kScriptMode) + u' ' + m_settings.scriptName;
        break;
    case SessionItemRole::Admin:
        m_failureContext = QStringLiteral(
            "Unable to set proper permissions on admin directory, please check your catalog preferences.");
        command = QStringLiteral("site chmod ") + ScriptDataDirectoryMode(m_settings) + QStringLiteral(" .");
        break;
    case SessionItemRole::Carts:
        m_failureContext = QStringLiteral(
            "Unable to set proper permissions on carts directory, please check your catalog preferences.");
        command = QStringLiteral("site chmod ") + ScriptDataDirectoryMode(m_settings) + QStringLiteral(" .");
        break;
    case SessionItemRole::Pages:
        return;
    }
    m_client->ClearError();
    WriteLog(QStringLiteral("Setting permissions with: ") + command, LogLevel::Verbose);
    if (!m_client->Site(command))
        Fail(m_failureContext);
    m_failureContext.clear();
}

PublishEngine::SyncOutcome PublishEngine::SyncDirectory(const SessionItem& item, int repeatsSoFar) {
    FtpClient& ftp = *m_client;
    try {
        if (!WalkRemotePath(item))
            return SyncOutcome::Done; // cancelled on the way

        const bool localDirectoryFound = LocalDirectoryExists(item.localPath);
        const QFileInfoList localFiles = ListLocalFiles(item.localPath);
        const QString localDirectory = shell::AddPathSeparator(item.localPath);

        // The sizes and times of the local files are looked up on a thread of
        // their own while the server lists the remote directory.
        struct LocalStamp {
            qint64 size = 0;
            QDateTime modified;
        };
        std::future<std::vector<LocalStamp>> localStamps;
        if (item.updateOnlyChanged) {
            QStringList paths;
            paths.reserve(localFiles.size());
            for (const QFileInfo& info : localFiles)
                paths << info.absoluteFilePath();
            localStamps = std::async(std::launch::async, [paths = std::move(paths)] {
                std::vector<LocalStamp> stamps;
                stamps.reserve(static_cast<size_t>(paths.size()));
                for (const QString& path : paths) {
                    const QFileInfo info(path);
                    stamps.push_back({info.size(), info.lastModified()});
                }
                return stamps;
            });
        }

        // The remote directory usually holds about what the local one does.
        ftp.ExpectListingOf(static_cast<int>(localFiles.size()));
        const RemoteListing listing = RetrieveRemoteListing(ftp, item.itemName);
        const std::vector<LocalStamp> stamps =
            localStamps.valid() ? localStamps.get() : std::vector<LocalStamp>();
        if (listing.failed) {
            AddError(listing.errorText);
            Fail(QStringLiteral("unable to retrieve remote file list"));
        }
        const std::vector<RemoteFile>& remoteFiles = listing.files;
        // Rows by lower-case name, each name's rows in listing order.
        QHash<QString, QList<int>> rowsByName;
        for (int row = 0; row < static_cast<int>(remoteFiles.size()); ++row)
            rowsByName[remoteFiles[static_cast<size_t>(row)].name.toLower()].append(row);

        if (m_progressPercent == 100)
            SetProgress(0);

        QSet<QString> localNames;
        // Over SFTP a file is sent under a temporary name that the rename into
        // place removes: a leftover of that name in the listing (from a run
        // that was cut off) is gone once the file is sent again.
        QSet<QString> consumedNames;

        // What to do with each local file, and the verbose lines that tell why.
        struct Decision {
            QString file;
            QString remoteName;
            bool send = true;
            QString reason;
            QStringList lines;
        };
        std::vector<Decision> decisions;
        decisions.reserve(static_cast<size_t>(localFiles.size()));
        int sends = 0;
        // The listing's dates without a year are read against one moment for
        // the whole directory.
        const QDateTime now = QDateTime::currentDateTime();
        for (qsizetype position = 0; position < localFiles.size(); ++position) {
            const QFileInfo& info = localFiles[position];
            Decision decision;
            decision.file = localDirectory + info.fileName();
            decision.remoteName = info.fileName().toLower();
            const QString& remoteName = decision.remoteName;
            localNames.insert(remoteName);
            for (const QString& mask : std::as_const(m_excludeMasks)) {
                if (MatchesMask(remoteName, mask)) {
                    decision.send = false;
                    decision.reason = QStringLiteral("Reason: file masked");
                }
            }
            if (decision.send && item.updateOnlyChanged && !remoteFiles.empty()) {
                const auto matches = rowsByName.constFind(remoteName);
                if (matches == rowsByName.constEnd()) {
                    decision.lines << NotOnRemoteServerText(remoteName);
                } else {
                    for (int row : *matches) {
                        const RemoteComparison comparison =
                            CompareWithRemote(remoteFiles[static_cast<size_t>(row)], remoteName,
                                              stamps[static_cast<size_t>(position)].size,
                                              stamps[static_cast<size_t>(position)].modified,
                                              item.timeZoneOffsetHours, item.toleranceMinutes, now);
                        decision.lines << comparison.verboseLines;
                        if (!comparison.send) {
                            decision.send = false;
                            decision.reason = QString::fromUtf8(kWithinToleranceReason);
                        }
                    }
                }
            }
            if (decision.send)
                ++sends;
            decisions.push_back(std::move(decision));
        }

        // With more than one connection the files go out over all of them at
        // once; each file's lines are written when it starts.
        const int connections = std::min(m_settings.connections, sends);
        const bool pooled = connections > 1;
        int failedFile = -1;
        const auto take = [&](const SendPool::Outcome& outcome) {
            if (!outcome.ok) {
                // The first file in run order that failed names the failure,
                // as it would over one connection.
                if (failedFile < 0 || outcome.id < failedFile)
                    failedFile = outcome.id;
                return;
            }
            if (item.protocol == FtpProtocol::Sftp)
                consumedNames.insert(decisions[static_cast<size_t>(outcome.id)].remoteName +
                                     QString::fromUtf8(kSftpPartSuffix));
            if (m_progressPercent == 100)
                SetProgress(0);
            ++m_filesTransferred;
        };
        // However the loop below is left, the sending threads are done with
        // the connections before anything else uses them.
        struct PoolGuard {
            PublishEngine& engine;
            ~PoolGuard() {
                engine.m_pool->Finish(true);
                engine.m_poolSending = false;
            }
        };
        std::optional<PoolGuard> poolGuard;
        if (pooled) {
            m_poolPercent = -1;
            m_poolSending = true;
            poolGuard.emplace(PoolGuard{*this});
            m_pool->Start(ftp, m_connectionSettings, connections);
        }
        bool cancelled = false;
        // The lines of files skipped in a row go to the log together, in
        // their order, before anything else is logged: a directory of
        // thousands of unchanged files would otherwise cost a write per line.
        QStringList skipped;
        const auto writeSkipped = [&] {
            if (!skipped.isEmpty())
                shell::WriteLogLines(std::exchange(skipped, {}), LogLevel::Verbose);
        };
        for (int index = 0; index < static_cast<int>(decisions.size()); ++index) {
            if (m_cancelRequested) {
                cancelled = true;
                break;
            }
            if (failedFile >= 0)
                break;
            const Decision& decision = decisions[static_cast<size_t>(index)];
            if (!decision.send) {
                skipped << decision.lines
                        << QStringLiteral("Skipping ") + decision.file.toLower() + QStringLiteral(" - ") +
                               decision.reason;
                // A few hundred lines at a time keep the window answering.
                if (skipped.size() >= 600)
                    writeSkipped();
                continue;
            }
            writeSkipped();
            const QString& file = decision.file;
            const QString& remoteName = decision.remoteName;
            if (decision.send && pooled) {
                while (!m_pool->Free() && failedFile < 0 && !m_cancelRequested) {
                    if (const auto outcome = m_pool->Wait(50, true))
                        take(*outcome);
                    else
                        ForwardPoolProgress();
                }
                cancelled = m_cancelRequested;
                if (failedFile >= 0 || cancelled)
                    break;
            }
            for (const QString& line : decision.lines)
                WriteLog(line, LogLevel::Verbose);
            WriteLog(QStringLiteral("Sending ") + file.toLower() + QStringLiteral(" as ") + remoteName,
                     LogLevel::Verbose);
            if (pooled) {
                m_pool->Submit(index, file, remoteName, rowsByName.contains(remoteName));
                continue;
            }
            ftp.ClearError();
            if (!ftp.Send(file, remoteName, rowsByName.contains(remoteName)))
                Fail(QStringLiteral("Can not upload file ") + file + QStringLiteral(" as ") + remoteName);
            if (item.protocol == FtpProtocol::Sftp)
                consumedNames.insert(remoteName + QString::fromUtf8(kSftpPartSuffix));
            if (m_progressPercent == 100)
                SetProgress(0);
            ++m_filesTransferred;
            // Window events were processed by the line just logged for this file.
        }
        writeSkipped();
        if (pooled) {
            // The files under way finish, whatever stopped the loop.
            while (m_pool->Outstanding() > 0) {
                if (const auto outcome = m_pool->Wait(50))
                    take(*outcome);
                else
                    ForwardPoolProgress();
            }
            for (const SendPool::Outcome& outcome : m_pool->Finish(false))
                take(outcome);
            m_poolSending = false;
            ForwardPoolProgress();
            if (failedFile >= 0) {
                const Decision& failed = decisions[static_cast<size_t>(failedFile)];
                Fail(QStringLiteral("Can not upload file ") + failed.file + QStringLiteral(" as ") +
                     failed.remoteName);
            }
        }
        if (cancelled)
            return SyncOutcome::Done;

        if (item.role == SessionItemRole::Carts)
            m_filesDeleted +=
                RemoveExpiredCarts(ftp, remoteFiles, m_settings.keepCartsDays, item.timeZoneOffsetHours);

        if (item.deleteUnreferenced && !remoteFiles.empty()) {
            WriteLog(QStringLiteral("Checking for unreferenced remote files..."), LogLevel::Verbose);
            if (item.remotePath.trimmed().isEmpty()) {
                WriteLog(QStringLiteral("Login directory detected, aborting file deletion"),
                         LogLevel::Verbose);
            } else if (!localDirectoryFound) {
                // Without the local directory every remote file would look unreferenced.
                WriteLog(QStringLiteral("Local directory not found, aborting file deletion"),
                         LogLevel::Verbose);
            } else {
                for (const RemoteFile& remote : remoteFiles) {
                    if (localNames.contains(remote.name.toLower()) || IsRemoteDotFile(remote) ||
                        consumedNames.contains(remote.name))
                        continue;
                    ftp.ClearError();
                    if (item.role == SessionItemRole::Scripts &&
                        !MatchesMask(remote.name, QStringLiteral("stmill.*")))
                        continue;
                    WriteLog(QStringLiteral("Deleting unreferenced remote file: ") + remote.name,
                             LogLevel::Verbose);
                    if (!ftp.Delete(remote.name))
                        Fail(QStringLiteral("Can not delete file ") + remote.name);
                    ++m_filesDeleted;
                }
            }
        }

        SetPermissions(item);
        return SyncOutcome::Done;
    } catch (const DirectoryFailure& failure) {
        m_failureContext = failure.context;
        m_pool->Close();
        ftp.Abort();
        if (ftp.Connected())
            ftp.Disconnect();
        ftp.Reset();
        if (!failure.retry || (m_directoryRepeatLimit > 0 && repeatsSoFar >= m_directoryRepeatLimit)) {
            SkipItem(m_failureContext, item);
            return SyncOutcome::Skipped;
        }
        const QString entry = RetryingText(m_failureContext, item);
        AddError(entry);
        WriteLog(entry, LogLevel::ErrorsOnly);
        WaitBeforeRetry(item);
        ftp.ClearError();
        m_connectRetries = 0;
        return SyncOutcome::Repeat;
    } catch (const std::exception& error) {
        const QString description = QString::fromLocal8Bit(error.what());
        ShowErrorBox(description, 0);
        SkipItem(description, item);
        return SyncOutcome::Done;
    }
}

} // namespace storemill::publish
