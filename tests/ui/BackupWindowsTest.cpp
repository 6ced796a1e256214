/*
 * Qt Test cases for the dialogs of the backup and restore commands. Each test gets a seeded
 * temporary home and a scripted prompter. It also gets an empty catalog at shop/store.smc,
 * registered as the open catalog, and a visible 800×600 owner widget that stands in for the main
 * window. The callback passed to OnModalDialog drives the Form5 confirmation. The close callback
 * given to BackupCatalog or RestoreCatalog destroys the owner and queues a look at the Form6
 * progress window. Results are checked through the returned CatalogSwitch, the backup file on disk
 * and the prompter's recorded messages.
 */
#include "UiTestSupport.h"
#include "support/TestSupport.h"

#include "ui/BackupWindows.h"

#include "shell/AppState.h"
#include "store/Backup.h"
#include "store/Schema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace storemill;
using namespace storemill::test;

class BackupWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Order matters here. The home must exist before Seed and Path are used, and catalogPath is
    // set after TempHome has reset the global state.
    void init() {
        m_home.emplace();
        m_home->Seed();
        m_prompter.emplace();
        QDir().mkpath(m_home->Path(QStringLiteral("shop")));
        m_catalog = m_home->Path(QStringLiteral("shop/store.smc"));
        store::WriteEmptyCatalog(m_catalog);
        shell::App().catalogPath = m_catalog;
        m_owner.emplace();
        m_owner->setGeometry(120, 80, 800, 600);
        m_owner->show();
    }
    // Teardown runs in the reverse order of creation. The owner goes first, then the prompter,
    // which unregisters itself, then the home, which restores STOREMILL_HOME.
    void cleanup() {
        m_owner.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Form5 shows the operation's text, and its OK closes the catalog and
    // the main window before Form6 does the work.
    void form5ConfirmsAndForm6ShowsTheWork_data() {
        // The same checks run once for backup and once for restore.
        QTest::addColumn<bool>("backup");
        QTest::newRow("backup") << true;
        QTest::newRow("restore") << false;
    }
    void form5ConfirmsAndForm6ShowsTheWork() {
        QFETCH(bool, backup);
        const store::BackupOperation operation =
            backup ? store::BackupOperation::Backup : store::BackupOperation::Restore;
        // Restore needs an existing backup, so the catalog is copied to its backup path first.
        // Without that copy, restore reports that no backup was found (see
        // restoreWithoutABackupSaysNotBackupFound).
        if (!backup)
            QVERIFY(QFile::copy(m_catalog, store::CatalogBackupPath(m_catalog)));
        bool scriptRan = false;
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("Form5"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Compact Database"));
            QCOMPARE(Text(dialog, QStringLiteral("Text1")), store::BackupExplanation(operation));
            QVERIFY(dialog.findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->isReadOnly());
            QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("&OK"));
            QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text(),
                     QStringLiteral("&Cancel"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // Centred over the main window.
            QVERIFY(qAbs(dialog.frameGeometry().center().x() - m_owner->frameGeometry().center().x()) <= 1);
            scriptRan = true;
            Click(dialog, QStringLiteral("cmdOK"));
        });
        bool closed = false;
        QString caption;
        bool centred = false;
        // The command calls this once Form5 is accepted. The owner is destroyed here, and the
        // zero-delay timer runs on a later event-loop pass, while the command is still going. At
        // that point the timer records Form6's caption, whether it is centred on the primary
        // screen within two pixels in both axes, and that it has no close button.
        const auto closeOpenCatalog = [&] {
            closed = true;
            m_owner.reset(); // the main window is unloaded
            // Form6 appears once the catalog is closed.
            QTimer::singleShot(0, [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window->objectName() == QStringLiteral("Form6") && window->isVisible()) {
                        caption = window->windowTitle();
                        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
                        centred = qAbs(window->frameGeometry().center().x() - screen.center().x()) <= 2 &&
                                  qAbs(window->frameGeometry().center().y() - screen.center().y()) <= 2;
                        if (!centred)
                            qWarning() << window->frameGeometry() << screen;
                        QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
                    }
                }
            });
        };
        // &*m_owner is taken before the callback resets the optional.
        const store::CatalogSwitch next = backup ? ui::BackupCatalog(&*m_owner, closeOpenCatalog)
                                                 : ui::RestoreCatalog(&*m_owner, closeOpenCatalog);
        QVERIFY(scriptRan);
        QVERIFY(closed);
        QCOMPARE(caption, backup ? QStringLiteral("Backup Catalog") : QStringLiteral("Restore Catalog"));
        QVERIFY(centred);
        // Both operations return the same catalog path to open again, marked as replaced.
        QCOMPARE(next.open, m_catalog);
        QVERIFY(next.replaced);
        QVERIFY(QFile::exists(store::CatalogBackupPath(m_catalog)));
        // A successful run shows no message boxes.
        QVERIFY(m_prompter->Messages().empty());
        // Form6 is gone once the command returns.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(!(window->objectName() == QStringLiteral("Form6") && window->isVisible()));
    }

    // Pressing Cancel on Form5 means the close callback never runs, no catalog is named to open
    // and no backup file is written.
    void cancelLeavesTheCatalogOpen() {
        OnModalDialog([&](QDialog& dialog) { Click(dialog, QStringLiteral("cmdCancel")); });
        bool closed = false;
        const store::CatalogSwitch next = ui::BackupCatalog(&*m_owner, [&] { closed = true; });
        QVERIFY(!closed);
        QVERIFY(next.open.isEmpty());
        QVERIFY(!QFile::exists(store::CatalogBackupPath(m_catalog)));
    }

    // With no backup file, the catalog is still the one to open but is not marked replaced.
    // Exactly one message is shown, titled "Not Backup Found".
    void restoreWithoutABackupSaysNotBackupFound() {
        OnModalDialog([&](QDialog& dialog) { Click(dialog, QStringLiteral("cmdOK")); });
        const store::CatalogSwitch next = ui::RestoreCatalog(&*m_owner, [] {});
        QCOMPARE(next.open, m_catalog);
        QVERIFY(!next.replaced);
        QCOMPARE(m_prompter->Messages().size(), 1u);
        QCOMPARE(m_prompter->Messages()[0].title, QStringLiteral("Not Backup Found"));
    }

    // Form6 on its own, with no owner and no command running.
    void form6ShowsItsLabel() {
        ui::BackupProgressWindow window(QStringLiteral("Backup Catalog"));
        window.Begin(QStringLiteral("Backup Catalog"));
        window.SetLabel(QStringLiteral("Compacting catalog..."));
        QCOMPARE(window.objectName(), QStringLiteral("Form6"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Backup Catalog"));
        QCOMPARE(Text(window, QStringLiteral("Label1")), QStringLiteral("Compacting catalog..."));
        QVERIFY(window.isVisible());
        QCOMPARE(ControlsWithoutAccessibleName(window), QStringList());
    }

private:
    // Held in optionals so that init and cleanup can build and destroy them for each test in a set
    // order.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<QWidget> m_owner;
    QString m_catalog;
};

QTEST_MAIN(BackupWindowsTest)
#include "BackupWindowsTest.moc"
