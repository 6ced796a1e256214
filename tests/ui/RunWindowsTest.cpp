/*
 * Runs the main window's long commands (HTML generation, preview and remote publishing) through
 * their progress windows, and checks the publish report's link. ActingPrompter wraps a
 * ScriptedPrompter so a test can inspect or click the modal window at the moment a run asks a
 * question. DialogWatch records each dialog shown and runs per-form scripts on it from the event
 * loop. init copies the demo catalog into a temporary home, points its HTML output at a store
 * folder there and records shell opens instead of performing them. Open reopens the catalog and
 * shows a main window.
 */
#include "UiTestSupport.h"
#include "publish/FtpTestServer.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/MainWindow.h"
#include "ui/PublishWindow.h"
#include "ui/RunWorker.h"

#include "shell/AppState.h"
#include "shell/Desktop.h"
#include "shell/Log.h"
#include "shell/Settings.h"
#include "store/CatalogDocument.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// A scripted prompter that lets the test act while a question is up (the run
// that asked waits for the answer meanwhile).
class ActingPrompter final : public shell::Prompter {
public:
    // m_script is constructed, and so installed, before this body runs. Installing this object
    // afterwards makes it the prompter the shell uses, with the script behind it.
    ActingPrompter() { shell::SetPrompter(this); }
    ~ActingPrompter() override { shell::SetPrompter(nullptr); }
    // The titles of the messages shown, without the demo's notice that its
    // order scripts have no billing certificate.
    QStringList Titles() const {
        // The script records every message title. The billing notice is removed so comparisons
        // list only the prompts a test causes.
        QStringList titles = m_script.Titles();
        titles.removeAll(QStringLiteral("Billing Certificate Missing"));
        return titles;
    }

    // Runs action before the first question whose text contains part is answered.
    void OnQuestion(const QString& part, std::function<void()> action) {
        m_actions.emplace_back(part, std::move(action));
    }
    shell::Answer Ask(const shell::Message& message) override {
        // Matching is by substring on the message text, and only the first matching action runs.
        // It is moved out and erased before it runs, so it fires once even if it causes another
        // question.
        for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
            if (message.text.contains(it->first)) {
                const std::function<void()> action = std::move(it->second);
                m_actions.erase(it);
                action();
                break;
            }
        }
        // The action runs before the scripted answer is taken. Any prompt the action raises is
        // therefore recorded ahead of this message.
        return m_script.Ask(message);
    }
    std::optional<QString> ChooseFile(const shell::FileDialog& dialog) override {
        return m_script.ChooseFile(dialog);
    }
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& defaultText) override {
        return m_script.AskText(prompt, title, defaultText);
    }
    ScriptedPrompter& Script() { return m_script; }

private:
    ScriptedPrompter m_script; // installs itself; this prompter is installed after it
    std::vector<std::pair<QString, std::function<void()>>> m_actions;
};

// Notes every dialog that shows, and runs the script given for its form name
// once it is up; a dialog without a script is closed.
class DialogWatch final : public QObject {
public:
    // An application-wide filter sees the Show event of every widget, so dialogs created deep
    // inside a run are caught.
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }
    void On(const QString& form, std::function<void(QDialog&)> script) {
        m_scripts[form] = std::move(script);
    }
    // Runs hook as the dialog shows, before anything else happens in it.
    void AsShown(const QString& form, std::function<void(QDialog&)> hook) { m_hooks[form] = std::move(hook); }
    const QStringList& Shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Only Show events of top-level dialogs count. Returning false everywhere lets the event
        // go on unchanged.
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow())
            return false;
        m_shown << dialog->objectName();
        // The hook runs synchronously inside the Show event, before the dialog's own loop starts
        // and before any script.
        if (const auto hook = m_hooks.find(dialog->objectName()); hook != m_hooks.end())
            hook->second(*dialog);
        const auto script = m_scripts.find(dialog->objectName());
        if (script == m_scripts.end()) {
            // Of the dialogs without a script, only PublishComplete is rejected on the next loop
            // turn. Any other is left to behave as it would.
            if (dialog->objectName() == QStringLiteral("PublishComplete"))
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            return false;
        }
        // Deferring with the dialog as context runs the script once the dialog's own event loop is
        // running, and drops it if the dialog is gone first. The script is captured by value, so a
        // later On for the same form does not change it.
        QTimer::singleShot(0, dialog, [dialog, script = script->second] { script(*dialog); });
        return false;
    }

private:
    QStringList m_shown;
    std::map<QString, std::function<void(QDialog&)>> m_scripts;
    std::map<QString, std::function<void(QDialog&)>> m_hooks;
};

QWidget* ModalWindow() {
    // The window a run has opened modally, or null once none is up.
    return QApplication::activeModalWidget();
}

QStringList FilesBelow(const QString& root) {
    QStringList found;
    // Hidden files are included, and paths are made relative to root and sorted. Two trees in
    // different places then compare equal as lists.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace

class RunWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_home.emplace();
        m_home->Seed();
        m_prompter.emplace();
        // The user settings are reset to defaults and set to verbose logging, so each test starts
        // from the same settings.
        shell::Settings() = shell::UserSettings();
        shell::Settings().loggingLevel = QStringLiteral("verbose");
        m_opened.clear();
        // Shell opens are recorded as "target|directory" and nothing is started. Tests compare
        // m_opened to see what would have opened.
        shell::SetShellOpenHandler([this](const QString& target, const QString& directory) {
            m_opened << target + u'|' + directory;
            return 42;
        });
        // A copy of the demo catalog whose store goes into the test's program directory.
        m_catalog = m_home->Path(QStringLiteral("demo.smc"));
        QVERIFY(QFile::copy(QStringLiteral(STOREMILL_TEST_DEMO_DIR "/demo.smc"), m_catalog));
        // The front page, and so the generated store, goes into the temporary home rather than the
        // demo's location.
        SetPreferences({{QStringLiteral("HTML File"), StoreDir() + QStringLiteral("/index.htm")}});
        shell::App().catalogPath = m_catalog;
    }
    void cleanup() {
        // An autorun ends with QCoreApplication::exit(), which makes every event
        // loop return at once until the application's own loop has run.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        // After the loop has drained, the window is destroyed before the document it shows. Then
        // the prompter, open handler and autorun flags are reset for the next test.
        m_window.reset();
        m_document.reset();
        m_prompter.reset();
        shell::SetShellOpenHandler({});
        shell::App().autoRunActive = false;
        shell::App().autoRunPending = false;
        m_home.reset();
    }

    // Generate HTML builds the store in frmGenerate; Cancel pressed part-way
    // stops the run at its next test point: the category under way is left,
    // no later category gets its page and stale pages stay.
    void generationRunsInItsWindowAndCancelStopsItPartWay() {
        ui::MainWindow& window = Open();
        const std::vector<store::CategoryRow> categories = m_document->Document().Categories();
        // The test needs a first category to finish, a second to fail in, and at least one after
        // it that must not be written.
        QVERIFY(categories.size() >= 3);
        // A directory where the second category's first item page goes makes
        // the run ask its error question there.
        const std::vector<store::ItemRow> items =
            m_document->Document().ItemsOf(categories[1].name, QString());
        QVERIFY(!items.empty());
        // A directory at the path of the second category's first item page makes writing that page
        // fail. That failure is what raises the recover question.
        const QString blocked = StoreDir() + QStringLiteral("/items/item") +
                                QString::number(items[0].counter) + QStringLiteral(".htm");
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(QDir().mkpath(StoreDir()));
        // A page with no category behind it. A completed run removes it, and an interrupted one
        // must leave it.
        WriteFileText(StoreDir() + QStringLiteral("/cat999.htm"), "stale");

        bool asked = false;
        // Runs while the error question is up, with the run paused and its window modal. The bar
        // must be strictly between 0 and 100, and the status must have moved past the preparing
        // text.
        m_prompter->OnQuestion(QStringLiteral("attempt to recover"), [&] {
            asked = true;
            QWidget* progress = ModalWindow();
            QVERIFY(progress);
            QCOMPARE(progress->objectName(), QStringLiteral("frmGenerate"));
            QCOMPARE(progress->windowTitle(), QStringLiteral("Generating HTML Catalog"));
            QCOMPARE(ControlsWithoutAccessibleName(*progress), QStringList());
            QVERIFY(window.RunActive());
            const int percent = Child<QProgressBar>(*progress, "pnlProgress")->value();
            QVERIFY2(percent > 0 && percent < 100, qPrintable(QString::number(percent)));
            QVERIFY(Text(*progress, QStringLiteral("lblStatus")) !=
                    QStringLiteral("Preparing to generate HTML, please wait..."));
            QCOMPARE(Child<QPushButton>(*progress, "cmdCancel")->text(), QStringLiteral("Cancel"));
            Click(*progress, QStringLiteral("cmdCancel"));
        });
        // The run is told to recover and carry on. It then finds Cancel pressed at its next test
        // point and stops.
        m_prompter->Script().QueueAnswer(shell::Answer::Yes); // recover, then meet Cancel
        Child<QAction>(window, "Genhtml")->trigger();

        // The action trigger returns only after the run has ended, so its results can be checked
        // straight away.
        QVERIFY(asked);
        QVERIFY(!window.RunActive());
        QCOMPARE(ModalWindow(), nullptr);
        QVERIFY(QFileInfo::exists(StoreDir() + QStringLiteral("/cat999.htm")));
        int written = 0;
        for (const store::CategoryRow& category : categories)
            written += QFileInfo::exists(StoreDir() + QStringLiteral("/cat") +
                                         QString::number(category.counter) + QStringLiteral(".htm"));
        // At least one category page is missing, so the run stopped before reaching every
        // category.
        QVERIFY2(written < static_cast<int>(categories.size()), qPrintable(QString::number(written)));

        // Without the obstacle the run completes and removes the stale page.
        QVERIFY(QDir(blocked).removeRecursively());
        Child<QAction>(window, "Genhtml")->trigger();
        QVERIFY(!QFileInfo::exists(StoreDir() + QStringLiteral("/cat999.htm")));
        for (const store::CategoryRow& category : categories)
            QVERIFY(QFileInfo::exists(StoreDir() + QStringLiteral("/cat") +
                                      QString::number(category.counter) + QStringLiteral(".htm")));
        // Across both runs only the first run's error question was asked. The second run raised no
        // prompt.
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Error")});
    }

    // A catalog whose preferences were never confirmed is refused before any
    // run window opens, and nothing is written.
    void unconfirmedPreferencesAreRefusedBeforeTheWindowOpens_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("generate") << QStringLiteral("Genhtml");
        QTest::newRow("preview") << QStringLiteral("mnuPreview");
    }
    void unconfirmedPreferencesAreRefusedBeforeTheWindowOpens() {
        QFETCH(QString, command);
        // Clears the confirmation flag in the catalog before Open, so the window loads it
        // unconfirmed.
        SetPreferences({{QStringLiteral("Preferences Set"), false}});
        ui::MainWindow& window = Open();
        DialogWatch watch;
        // Answers No to the setup prompt, so the preferences dialog is not opened either.
        m_prompter->Script().QueueAnswer(shell::Answer::No);
        Child<QAction>(window, command.toLatin1().constData())->trigger();
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Preferences Setup Required")});
        QCOMPARE(watch.Shown(), QStringList());
        // The store folder does not even get created.
        QVERIFY(!QFileInfo::exists(StoreDir()));
    }

    // Preview HTML: the preview opens in the browser while frmPreview is up,
    // and Done puts the real store front page back and removes the preview's pages.
    void previewOpensTheBrowserAndDoneCleansUp() {
        ui::MainWindow& window = Open();
        // A real generation first, so there is a front page and page set for the preview to set
        // aside and restore.
        Child<QAction>(window, "Genhtml")->trigger();
        const QString front = StoreDir() + QStringLiteral("/index.htm");
        const QString realFront = ReadFileText(front);
        QVERIFY(!realFront.isEmpty());
        const QStringList generated = FilesBelow(StoreDir());

        DialogWatch watch;
        bool previewSeen = false;
        watch.On(QStringLiteral("frmPreview"), [&](QDialog& preview) {
            previewSeen = true;
            QCOMPARE(preview.windowTitle(), QStringLiteral("Preview Creation Complete"));
            QVERIFY(
                Text(preview, QStringLiteral("txtMessage"))
                    .startsWith(QStringLiteral("Preview complete! If your web browser does not automatically "
                                               "start in a few seconds you can double click on the file ") +
                                front + QStringLiteral(".  When viewing")));
            QCOMPARE(ControlsWithoutAccessibleName(preview), QStringList());
            // QTRY waits for the browser open, which may come after the dialog shows. It must be
            // the front page with the store folder as directory.
            QTRY_COMPARE(m_opened, QStringList{front + u'|' + StoreDir()});
            // The preview's pages stand beside the real ones, which wait under another name.
            QVERIFY(QFileInfo::exists(StoreDir() + QStringLiteral("/~pindex.tmp")));
            QVERIFY(ReadFileText(front) != realFront);
            // More than two entries whose path contains "~.htm" are preview files beside the real
            // pages.
            QVERIFY(FilesBelow(StoreDir()).filter(QStringLiteral("~.htm")).size() > 2);
            QCOMPARE(Child<QPushButton>(preview, "cmdDone")->text(), QStringLiteral("&Done"));
            Click(preview, QStringLiteral("cmdDone"));
        });
        Child<QAction>(window, "mnuPreview")->trigger();

        QVERIFY(previewSeen);
        // Exactly the generation window and then the preview window showed, so the preview ran its
        // own generation pass.
        QCOMPARE(watch.Shown(), (QStringList{QStringLiteral("frmGenerate"), QStringLiteral("frmPreview")}));
        QCOMPARE(ReadFileText(front), realFront);
        // After Done the tree matches the earlier snapshot exactly, leaving neither preview pages
        // nor the renamed front page.
        QCOMPARE(FilesBelow(StoreDir()), generated);
    }

    // frmPublish lists the latest 250 lines with the newest selected, shows
    // the file's progress, refuses to close while the session is active, and
    // its Cancel reaches the session.
    void publishWindowListsTheLatestLinesAndStaysWhileActive() {
        ui::MainWindow& window = Open();
        // A publish window created directly, with the main window as parent. Run makes it modal
        // while the given body runs.
        ui::PublishWindow publishWindow(&window);
        bool checked = false;
        m_prompter->OnQuestion(QStringLiteral("checkpoint"), [&] {
            checked = true;
            QCOMPARE(ModalWindow(), &publishWindow);
            QCOMPARE(publishWindow.windowTitle(), QStringLiteral("Publish Catalog"));
            QCOMPARE(ControlsWithoutAccessibleName(publishWindow), QStringList());
            auto* list = Child<QListWidget>(publishWindow, "lstActivity");
            QCOMPARE(list->count(), 250);
            QCOMPARE(list->item(0)->text(), QStringLiteral("line 50"));
            QCOMPARE(list->currentItem()->text(), QStringLiteral("line 299"));
            QCOMPARE(Child<QProgressBar>(publishWindow, "pnlProgress")->value(), 60);

            // Both close attempts fail while the session runs. Each records one "Cancel session"
            // prompt, and the window stays up.
            QVERIFY(!publishWindow.close());
            QTest::keyClick(&publishWindow, Qt::Key_Escape);
            QVERIFY(publishWindow.isVisible());
            Click(publishWindow, QStringLiteral("cmdCancel"));
        });
        bool cancelSeen = false;
        // The body acts as the session. It logs, reports progress and asks, and then reads whether
        // Cancel was pressed while its question was up.
        publishWindow.Run([&] {
            ui::RunObserver& observer = publishWindow.Observer();
            for (int line = 0; line < 300; ++line)
                observer.LogLine(QStringLiteral("line ") + QString::number(line));
            shell::ProgressState state;
            state.percent = 60;
            observer.Progress(state);
            observer.Ask(shell::Message{QStringLiteral("checkpoint"), QString(), shell::Icon::None,
                                        shell::Buttons::Ok, std::nullopt, std::nullopt});
            cancelSeen = observer.CancelRequested();
        });
        QVERIFY(checked);
        QVERIFY(cancelSeen);
        const std::vector<shell::Message>& messages = m_prompter->Script().Messages();
        // The two refusals sit at indices 0 and 1 because the action runs, and raises them, before
        // the checkpoint itself is recorded.
        QCOMPARE(messages.size(), std::size_t{3}); // the checkpoint and two refusals
        for (std::size_t refusal : {std::size_t{0}, std::size_t{1}}) {
            QCOMPARE(messages[refusal].text,
                     QStringLiteral("There is an FTP session currently active please "
                                    "cancel this session before exiting the program"));
            QCOMPARE(messages[refusal].title, QStringLiteral("Cancel session"));
            QCOMPARE(messages[refusal].icon, shell::Icon::Question);
        }
        // Once the session has ended, close is allowed.
        QVERIFY(publishWindow.close());
    }

    // Remote Publish sends the generated store to a real FTP server through
    // frmPublish; the completion report follows unless the merchant turned it
    // off or an autorun runs (which shows its windows and then ends).
    void publishesTheStoreThroughTheWindow_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("reportShown");
        QTest::newRow("report") << QStringLiteral("menu") << true;
        QTest::newRow("PublishRemind off") << QStringLiteral("no reminder") << false;
        QTest::newRow("autorun genpub") << QStringLiteral("autorun") << false;
    }
    void publishesTheStoreThroughTheWindow() {
        QFETCH(QString, mode);
        QFETCH(bool, reportShown);
        FtpTestServer server;
        QVERIFY2(server.Started(), qPrintable(server.Problem()));
        // Turns on ordering and points publishing at the local FTP server. The backslash paths
        // appear to map onto the "shop" folder the server's files are checked under below.
        SetPreferences({
            {QStringLiteral("Order Enabled"), true},
            {QStringLiteral("Order Use Cookies"), false},
            {QStringLiteral("Server Type"), QStringLiteral("UNIX")},
            {QStringLiteral("Server URL To Catalog CGI"), QStringLiteral("http://shop.example.com/cgi-bin")},
            {QStringLiteral("Server Script Name"), QStringLiteral("stmill.cgi")},
            {QStringLiteral("Server Path To HTML"), QStringLiteral("\\")},
            {QStringLiteral("Server Path To Catalog CGI"), QStringLiteral("\\shop\\cgi-bin\\")},
            {QStringLiteral("Publish Remote Server"), server.Address()},
            {QStringLiteral("Publish Login Name"), server.Options().user},
            {QStringLiteral("Publish Password"), server.Options().password},
            {QStringLiteral("Publish Path To Catalog HTML"), QStringLiteral("\\shop\\")},
        });
        // Only the "no reminder" mode turns the report off beforehand. The autorun mode expects no
        // report although the reminder stays on.
        shell::Settings().publishRemind = mode != QStringLiteral("no reminder");

        DialogWatch watch;
        // Every line the activity list takes in.
        QStringList listed;
        // The connection is made as the window shows, before its first line arrives, so every
        // inserted row is collected.
        watch.AsShown(QStringLiteral("frmPublish"), [&](QDialog& publishWindow) {
            auto* list = Child<QListWidget>(publishWindow, "lstActivity");
            connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                    [&listed, list](const QModelIndex&, int first, int last) {
                        for (int row = first; row <= last; ++row)
                            listed << list->item(row)->text();
                    });
        });
        bool reported = false;
        // The link opens the catalog's script address with an empty directory, whatever text the
        // signal carries. Ticking "don't show" must clear publishRemind.
        watch.On(QStringLiteral("PublishComplete"), [&](QDialog& report) {
            reported = true;
            QCOMPARE(report.windowTitle(), QStringLiteral("Publish"));
            QCOMPARE(ControlsWithoutAccessibleName(report), QStringList());
            QCOMPARE(Child<QLabel>(report, "lblErrors")->isVisible(), false);
            QCOMPARE(
                Text(report, QStringLiteral("lblMessage")),
                QStringLiteral("Remote publishing to the web server is complete, to create a link to your "
                               "catalog you should use the URL below, to visit the site now, click the "
                               "link below."));
            auto* link = Child<QLabel>(report, "lblLink");
            QVERIFY(link->text().contains(QStringLiteral("http://shop.example.com/cgi-bin/stmill.cgi")));
            Q_EMIT link->linkActivated(QStringLiteral("ignored"));
            QCOMPARE(m_opened, QStringList{QStringLiteral("http://shop.example.com/cgi-bin/stmill.cgi|")});
            Child<QCheckBox>(report, "chkDontShow")->setChecked(true);
            Click(report, QStringLiteral("cmdOK"));
        });

        // The autorun performs generate-then-publish by itself. The test waits up to 120 seconds
        // for its status, expects 0 and expects the window to hide, with no prompt at all.
        if (mode == QStringLiteral("autorun")) {
            shell::App().autoRunAction = QStringLiteral("genpub");
            shell::App().autoRunPending = true;
            ui::MainWindow& window = Open();
            window.activateWindow();
            QTRY_VERIFY_WITH_TIMEOUT(window.AutorunStatus().has_value(), 120000);
            QCOMPARE(*window.AutorunStatus(), 0);
            QTRY_VERIFY(!window.isVisible());
            QCOMPARE(m_prompter->Titles(), QStringList());
        } else {
            ui::MainWindow& window = Open();
            // Publishing from the menu first asks whether to generate HTML, and Yes is answered.
            m_prompter->Script().QueueAnswer(shell::Answer::Yes); // generate first
            Child<QAction>(window, "mnuPublish")->trigger();
            QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Generate HTML?")});
        }
        // Both run windows show in every mode. Only the report depends on the mode.
        QCOMPARE(watch.Shown().contains(QStringLiteral("frmGenerate")), true);
        QCOMPARE(watch.Shown().contains(QStringLiteral("frmPublish")), true);
        QCOMPARE(watch.Shown().contains(QStringLiteral("PublishComplete")), reportShown);
        QCOMPARE(reported, reportShown);
        if (reportShown)
            QVERIFY(!shell::Settings().publishRemind);
        // The list mirrors the session's lines whatever their level, up to the summary.
        QVERIFY(listed.contains(QStringLiteral("Starting transfer of catalog Harbour Lane Goods")));
        QVERIFY(listed.contains(QStringLiteral("Connecting to: ") + server.Address()));
        // The sent path appears in lower case in the activity lines.
        QVERIFY(listed.contains(QStringLiteral("Sending ") + StoreDir().toLower() +
                                QStringLiteral("/index.htm as index.htm")));
        QVERIFY(!listed.contains(QStringLiteral("Remote publish of Harbour Lane Goods complete")));
        for (const char* sent : {"shop/index.htm", "shop/images/stmill.gif", "shop/cgi-bin/stmill.cgi"})
            QVERIFY2(QFileInfo::exists(server.Root(QString::fromLatin1(sent))), sent);
        // The server's items folder must hold exactly the generated item files, compared as sorted
        // relative paths.
        QCOMPARE(FilesBelow(server.Root(QStringLiteral("shop/items"))), FilesBelow(StoreDir() + "/items"));
    }

    // The report's link opens web addresses only: the address comes from the
    // catalog, and the desktop would open a file or start a program as readily.
    void theReportLinkOpensWebAddressesOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << QStringLiteral("http://shop.example.com/cgi-bin/stmill.cgi")
                              << QStringLiteral("http://shop.example.com/cgi-bin/stmill.cgi");
        QTest::newRow("https") << QStringLiteral("https://shop.example.com/index.html")
                               << QStringLiteral("https://shop.example.com/index.html");
        QTest::newRow("without scheme") << QStringLiteral("www.example.com/shop/index.html")
                                        << QStringLiteral("http://www.example.com/shop/index.html");
        QTest::newRow("local file") << QStringLiteral("file:///home/merchant/run.desktop") << QString();
        QTest::newRow("other scheme") << QStringLiteral("smb://server/share") << QString();
    }
    void theReportLinkOpensWebAddressesOnly() {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        publish::CompletionReport report;
        report.message = QStringLiteral("Remote publishing to the web server is complete.");
        report.address = address;
        // The report dialog is built directly from a report, with no publish run and no parent.
        ui::PublishCompleteDialog dialog(nullptr, report);
        dialog.show();
        auto* link = Child<QLabel>(dialog, "lblLink");
        QVERIFY(link->isVisible());
        Q_EMIT link->linkActivated(address);
        // Opened addresses carry an empty directory, so each recorded entry ends in "|".
        QCOMPARE(m_opened, opened.isEmpty() ? QStringList() : QStringList{opened + u'|'});
    }

private:
    QString StoreDir() const { return m_home->Path(QStringLiteral("store")); }

    void SetPreferences(const store::Row& values) {
        // The condition "1 = 1" updates every row of the preferences table. The values are written
        // straight into the catalog file, so they must be set before Open.
        store::Database(m_catalog).UpdateRows(QString::fromLatin1(store::kPreferencesTable), values,
                                              QStringLiteral("1 = 1"));
    }

    ui::MainWindow& Open() {
        // Each call opens a new document from the catalog file and shows a new main window for it,
        // replacing any held before.
        m_document.emplace().Open(m_catalog);
        m_window = ShowMainWindow(m_document->Document());
        return *m_window;
    }

    std::optional<TempHome> m_home;
    std::optional<ActingPrompter> m_prompter;
    std::optional<OpenedCatalog> m_document;
    std::unique_ptr<ui::MainWindow> m_window;
    QString m_catalog;
    // The shell opens recorded by the handler set in init, each as "target|directory".
    QStringList m_opened;
};

QTEST_MAIN(RunWindowsTest)
#include "RunWindowsTest.moc"
