/*
 * Qt Test cases for the shell windows: the splash and About box, the version line, the user
 * preferences dialog, and the log chooser with its log viewer. init gives each case a freshly
 * seeded TempHome and a ScriptedPrompter that records messages. It also installs a shell-open
 * handler that only records targets in m_opened, and shows a 900x640 owner window standing in for
 * the main window. A modal window is driven by a script queued with OnModalDialog before the call
 * that opens it, because that call blocks until the window closes.
 */
#include "UiTestSupport.h"
#include "support/TestSupport.h"

#include "ui/LogWindows.h"
#include "ui/SplashWindow.h"
#include "ui/UserPreferencesDialog.h"

#include "shell/AppState.h"
#include "shell/Desktop.h"
#include "shell/Log.h"
#include "shell/LogView.h"
#include "shell/Profile.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// Reads a key from the "General Info" section of the settings file on disk, or "(missing)" when
// the key is absent. This lets a test tell what was saved from what is only held in memory.
QString StoredSetting(const char* key) {
    return shell::ReadProfileValue(shell::SettingsFilePath(), QStringLiteral("General Info"),
                                   QString::fromLatin1(key), QStringLiteral("(missing)"));
}

// True only on an exact match with integer halving. Example: an owner at x 120 and 900 wide, with
// a window 300 wide, needs the window's left edge at 120 + 300 = 420.
bool CentredOver(const QWidget& window, const QWidget& owner) {
    const QRect outer = owner.frameGeometry();
    const QRect own = window.frameGeometry();
    return own.left() == outer.left() + (outer.width() - own.width()) / 2 &&
           own.top() == outer.top() + (outer.height() - own.height()) / 2;
}

// Searches the whole widget tree under root by object name, so nested buttons are found as well.
QPushButton& Button(const QWidget& root, const char* name) {
    auto* button = root.findChild<QPushButton*>(QString::fromLatin1(name));
    Q_ASSERT(button);
    return *button;
}

void ClickCheckBox(QCheckBox& box) {
    // Clicks a point half the box's height in from its top-left corner, inside the widget's left
    // end whatever the label's width.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.height() / 2, box.height() / 2));
}

void DoubleClickRow(QListWidget& list, int row) {
    // The single click selects the row first; the double click on the same point then activates
    // it.
    const QRect rect = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class ShellWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every member is rebuilt for each case, so recorded opens, prompts and files in the home
    // directory never carry over between tests.
    void init() {
        m_home.emplace();
        m_home->Seed();
        m_prompter.emplace();
        m_opened.clear();
        shell::SetShellOpenHandler([this](const QString& target, const QString&) {
            m_opened << target;
            return 42;
        });
        m_owner.emplace();
        m_owner->setGeometry(120, 80, 900, 640);
        m_owner->show();
    }
    // The handler is cleared first because its lambda captures this; the rest is torn down in
    // reverse order of init.
    void cleanup() {
        shell::SetShellOpenHandler({});
        m_owner.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // At start-up: alone in the middle of the screen, no button, nothing waits on it.
    void splashStandsAloneWithoutAButton() {
        // The caller owns the splash, which is destroyed when the test returns.
        const std::unique_ptr<QWidget> splash = ui::ShowSplash();
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->objectName(), QStringLiteral("frmSplash"));
        QVERIFY(!splash->isModal());
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!Button(*splash, "cmdOK").isVisible());
        QCOMPARE(Text(*splash, QStringLiteral("lblSlogan")),
                 QStringLiteral("The Ultimate Online Catalog Builder"));
        QCOMPARE(Text(*splash, QStringLiteral("lblVersion")), QStringLiteral("Version 1.5"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of slack allows for halving odd sizes.
        QVERIFY(qAbs(splash->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(splash->geometry().center().y() - screen.center().y()) <= 1);

        // The link opens the product's web page; the window stays.
        auto* link = splash->findChild<QLabel*>(QStringLiteral("lblLink"));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        // Emitting the signal directly checks the handler connection without having to click on
        // the link text's position.
        Q_EMIT link->linkActivated(QStringLiteral("home"));
        // The opens are copied and cleared before OpenMakerWebPage is called for the expected
        // value, so the comparison sees only what the link produced.
        const QStringList fromLink = m_opened;
        m_opened.clear();
        QCOMPARE(fromLink, QStringList{shell::OpenMakerWebPage(QStringLiteral("home"))});
        QVERIFY(splash->isVisible());
    }

    // As the About box: modal over the main window, closed by its button;
    // F1 opens its own help page.
    void aboutBoxIsModalAndClosesWithItsButton() {
        bool ran = false;
        // Queued before ShowAbout, which blocks until the box closes. The script runs inside the
        // box's own event loop.
        OnModalDialog([&](QDialog& about) {
            QCOMPARE(about.objectName(), QStringLiteral("frmSplash"));
            QVERIFY(about.isModal());
            QVERIFY(CentredOver(about, *m_owner));
            QVERIFY(Button(about, "cmdOK").isVisible());
            QCOMPARE(Button(about, "cmdOK").text(), QStringLiteral("&Done"));
            QCOMPARE(ControlsWithoutAccessibleName(about), QStringList());
            // F1 resolves to the help page under the temporary home and is passed to the handler
            // with native separators.
            QTest::keyClick(&about, Qt::Key_F1);
            QCOMPARE(m_opened,
                     QStringList{QDir::toNativeSeparators(m_home->Path(QStringLiteral("help/about.html")))});
            Click(about, QStringLiteral("cmdOK"));
            QVERIFY(!about.isVisible());
            ran = true;
        });
        ui::ShowAbout(&*m_owner);
        // ran proves the script actually ran. Without a dialog, the poller fails the test after
        // its timeout instead.
        QVERIFY(ran);
    }

    // The revision is appended straight after the minor number with no dot, so 1.5.2 gives
    // "Version 1.52". A zero revision is left out.
    void versionLineAddsTheRevisionOnlyWhenSet_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("line");
        QTest::newRow("1.5.0") << 1 << 5 << 0 << QStringLiteral("Version 1.5");
        QTest::newRow("1.5.2") << 1 << 5 << 2 << QStringLiteral("Version 1.52");
        QTest::newRow("2.0.0") << 2 << 0 << 0 << QStringLiteral("Version 2.0");
    }
    void versionLineAddsTheRevisionOnlyWhenSet() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, line);
        QCOMPARE(ui::VersionLine(major, minor, revision), line);
    }

    // The dialog shows the settings, refuses days out of range with the
    // focus in the days box, and on OK stores and saves what it shows.
    void userPreferencesStoreAndSaveWhatIsConfirmed() {
        // The lowercase spelling must still select the "Terse" item in the combo.
        shell::Settings().loggingLevel = QStringLiteral("terse"); // as a hand-edited file may spell it
        shell::Settings().autoPruneLogDays = 7;
        // OrderBy is not on the dialog. It is set so the final check can show that the whole file
        // is written, not only the edited keys.
        shell::Settings().orderBy = 3;
        bool ran = false;
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmOptions"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Trivex Storemill - User Preferences"));
            QVERIFY(CentredOver(dialog, *m_owner));
            QCOMPARE(Button(dialog, "cmdOK").text(), QStringLiteral("&OK"));
            QCOMPARE(Button(dialog, "cmdCancel").text(), QStringLiteral("&Cancel"));
            QCOMPARE(Button(dialog, "cmdHelp").text(), QStringLiteral(" Help"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            auto* level = dialog.findChild<QComboBox*>(QStringLiteral("cboLogLevel"));
            QCOMPARE(level->currentText(), QStringLiteral("Terse"));
            QCOMPARE(level->count(), 3);
            QCOMPARE(Text(dialog, QStringLiteral("txtPruneDays")), QStringLiteral("7"));
            auto* prune = dialog.findChild<QCheckBox*>(QStringLiteral("chkPruneLogs"));
            auto* days = dialog.findChild<QLineEdit*>(QStringLiteral("txtPruneDays"));
            QVERIFY(prune->isChecked());
            QVERIFY(days->isEnabled());
            // Three characters match the upper bound of 999 days.
            QCOMPARE(days->maxLength(), 3);

            // Unticking disables the box and its label; ticking enables them again.
            ClickCheckBox(*prune);
            QVERIFY(!days->isEnabled());
            QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("lblPruneDays"))->isEnabled());
            ClickCheckBox(*prune);
            QVERIFY(days->isEnabled());

            Click(dialog, QStringLiteral("cmdHelp"));
            QCOMPARE(m_opened, QStringList{QDir::toNativeSeparators(
                                   m_home->Path(QStringLiteral("help/user-preferences.html")))});

            // "0" is below the range. OK must keep the dialog open, show exactly one message, put
            // the focus in the days box with its text selected, and write nothing to disk.
            SetText(dialog, QStringLiteral("txtPruneDays"), QStringLiteral("0"));
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Messages().size(), 1u);
            QCOMPARE(m_prompter->Messages()[0].text,
                     QStringLiteral("Prune log days must be a number between 1 and 999"));
            QCOMPARE(m_prompter->Messages()[0].title, QStringLiteral("Improper value"));
            QCOMPARE(dialog.focusWidget(), days);
            // QTRY waits for the selection, which may only be applied once queued events are
            // processed.
            QTRY_COMPARE(days->selectedText(), QStringLiteral("0")); // ready to be typed over
            QCOMPARE(StoredSetting("AutoPruneLogDays"), QStringLiteral("(missing)"));

            // "7.6" is accepted and stored rounded to 8, as the checks after the dialog show.
            // Index 0 of the level combo ends up saved as "Errors Only".
            SetText(dialog, QStringLiteral("txtPruneDays"), QStringLiteral("7.6"));
            level->setCurrentIndex(0);
            dialog.findChild<QCheckBox*>(QStringLiteral("chkToolTips"))->setChecked(false);
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(!dialog.isVisible());
            ran = true;
        });
        QVERIFY(ui::EditUserPreferences(&*m_owner));
        QVERIFY(ran);
        // Still one message, so the second OK raised no prompt.
        QCOMPARE(m_prompter->Messages().size(), 1u);
        QCOMPARE(shell::Settings().autoPruneLogDays, 8);
        QCOMPARE(shell::Settings().loggingLevel, QStringLiteral("Errors Only"));
        QVERIFY(!shell::Settings().showToolTips);
        QCOMPARE(StoredSetting("AutoPruneLogDays"), QStringLiteral("8"));
        QCOMPARE(StoredSetting("LoggingLevel"), QStringLiteral("Errors Only"));
        QCOMPARE(StoredSetting("ShowToolTips"), QStringLiteral("False"));
        QCOMPARE(StoredSetting("OrderBy"), QStringLiteral("3")); // the whole file is written
    }

    // Cancel must leave the in-memory settings as they were before the dialog and must not create
    // a settings file.
    void userPreferencesCancelChangesNothing() {
        OnModalDialog([&](QDialog& dialog) {
            SetText(dialog, QStringLiteral("txtPruneDays"), QStringLiteral("30"));
            dialog.findChild<QCheckBox*>(QStringLiteral("chkToolTips"))->setChecked(false);
            Click(dialog, QStringLiteral("cmdCancel"));
        });
        QVERIFY(!ui::EditUserPreferences(&*m_owner));
        QCOMPARE(shell::Settings().autoPruneLogDays, 7);
        QVERIFY(shell::Settings().showToolTips);
        QVERIFY(!QFile::exists(shell::SettingsFilePath()));
    }

    // The chooser lists the day logs and opens the chosen one (button or
    // double-click) in the log window, over the main window.
    void logChooserOpensTheChosenLog() {
        // One dated day log and one file that does not follow the day-log naming. With today's log
        // written by WriteLog, the chooser should count exactly 2.
        WriteFileText(shell::LogDirectory() + QStringLiteral("cat12042026.log"),
                      "12/04/2026 09:00 - Older day.\r\n");
        WriteFileText(shell::LogDirectory() + QStringLiteral("catalog.log"), "not a day log\r\n");
        QVERIFY(shell::WriteLog(QStringLiteral("Completed AutoRun event."), shell::LogLevel::Terse));
        // Today's log name comes from the path WriteLog used, so the test does not build the date
        // itself.
        const QString today = QFileInfo(shell::App().logFilePath).fileName();

        QStringList captions;
        QStringList texts;
        // readLog is shared by both ways of opening a log and collects each caption and text for
        // the checks after the chooser closes.
        auto readLog = [&](QDialog& log) {
            QCOMPARE(log.objectName(), QStringLiteral("frmLog"));
            QVERIFY(CentredOver(log, *m_owner));
            QCOMPARE(ControlsWithoutAccessibleName(log), QStringList());
            QVERIFY(log.findChild<QPlainTextEdit*>(QStringLiteral("txtLog"))->isReadOnly());
            captions << log.windowTitle();
            texts << Text(log, QStringLiteral("txtLog"));
            Click(log, QStringLiteral("cmdDone"));
        };
        bool ran = false;
        OnModalDialog([&](QDialog& chooser) {
            QCOMPARE(chooser.objectName(), QStringLiteral("frmSelLog"));
            QCOMPARE(chooser.windowTitle(), QStringLiteral("View Storemill Log"));
            QVERIFY(CentredOver(chooser, *m_owner));
            QCOMPARE(ControlsWithoutAccessibleName(chooser), QStringList());
            QCOMPARE(Text(chooser, QStringLiteral("lblTotal")),
                     QStringLiteral("Total Storemill logs available: 2"));
            auto* list = chooser.findChild<QListWidget*>(QStringLiteral("lstLogs"));
            QCOMPARE(list->count(), 2);
            QVERIFY(list->item(0)->text().startsWith(QStringLiteral("cat12042026.log - ")));
            QVERIFY(list->item(1)->text().startsWith(today + QStringLiteral(" - ")));
            QVERIFY(!Button(chooser, "cmdView").isEnabled());

            // Moving the chooser to the corner shows that the log window centres on the owner, not
            // on the chooser.
            chooser.move(0, 0); // the log window still opens over the main window
            list->setCurrentRow(0);
            QVERIFY(Button(chooser, "cmdView").isEnabled());
            // Each nested script is queued just before the action that opens the log window,
            // because that action blocks. The script then finds the log window as the active modal
            // widget.
            OnModalDialog(readLog);
            Click(chooser, QStringLiteral("cmdView"));
            OnModalDialog(readLog);
            DoubleClickRow(*list, 1);
            QCOMPARE(captions.size(), 2);
            QVERIFY(chooser.isVisible());
            Click(chooser, QStringLiteral("cmdDone"));
            ran = true;
        });
        ui::ViewLogs(&*m_owner);
        QVERIFY(ran);
        // The caption is "Storemill log for: " followed by the chooser entry from character 15 on,
        // with the expected entries taken from LogChoices.
        QCOMPARE(captions, (QStringList{QStringLiteral("Storemill log for: ") +
                                            shell::LogChoices(shell::LogDirectory())[0].mid(15),
                                        QStringLiteral("Storemill log for: ") +
                                            shell::LogChoices(shell::LogDirectory())[1].mid(15)}));
        // The viewer shows a leading newline, each CRLF line ending turned into "\n", then a
        // "****" line and "End of log...".
        QCOMPARE(texts[0], QStringLiteral("\n12/04/2026 09:00 - Older day.\n****\nEnd of log..."));
        QVERIFY(texts[1].contains(QStringLiteral(" - Completed AutoRun event.\n****\nEnd of log...")));
    }

    void logChooserWithoutLogs() {
        // With no log directory, the chooser lists nothing and View stays disabled. The script
        // leaves the chooser open, so the poller rejects it afterwards.
        QDir(shell::LogDirectory()).removeRecursively();
        OnModalDialog([&](QDialog& chooser) {
            QCOMPARE(Text(chooser, QStringLiteral("lblTotal")),
                     QStringLiteral("Total Storemill logs available: 0"));
            QVERIFY(!Button(chooser, "cmdView").isEnabled());
            QTest::keyClick(&chooser, Qt::Key_F1);
            QCOMPARE(m_opened, QStringList{QDir::toNativeSeparators(
                                   m_home->Path(QStringLiteral("help/view-logs.html")))});
        });
        ui::ViewLogs(&*m_owner);
    }

private:
    // Held in optionals so init and cleanup can build and destroy them for each case.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<QWidget> m_owner;
    QStringList m_opened;
};

QTEST_MAIN(ShellWindowsTest)
#include "ShellWindowsTest.moc"
