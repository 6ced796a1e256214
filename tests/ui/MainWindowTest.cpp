#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/MainWindow.h"

#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Schema.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// The window as main() finds it once it is shown.
ui::MainWindow* FindMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"frmMain")
            return qobject_cast<ui::MainWindow*>(widget);
    }
    return nullptr;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A catalog opened as start-up opens it.
    void init() {
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        QDir().mkpath(m_home->Path(QStringLiteral("my shop")));
        m_catalog = m_home->Path(QStringLiteral("my shop/store.smc"));
        store::WriteEmptyCatalog(m_catalog);
        shell::App().catalogPath = m_catalog;
        QVERIFY(m_opened.emplace().Open(m_catalog));
        m_generated = m_published = 0;
    }
    void cleanup() {
        // An autorun ends the program with QCoreApplication::exit(), which
        // makes every event loop return at once until the application's own
        // loop has run: run it once, so that later tests' dialogs can open.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    void showsTheOpenCatalog() {
        ui::MainWindow window(Commands(true, true));
        window.ShowCatalog();
        window.show();
        ui::MainWindow* shown = FindMainWindow();
        QCOMPARE(shown, &window);
        QCOMPARE(shown->windowTitle(), QStringLiteral("Trivex Storemill: ") + m_catalog);
        QCOMPARE(Text(*shown, QStringLiteral("lblCatalog")), m_catalog);
        QVERIFY(shown->findChild<QMenuBar*>(QStringLiteral("menuBar")));
        QVERIFY(shown->findChild<QStatusBar*>(QStringLiteral("statusBar")));
        QCOMPARE(ControlsWithoutAccessibleName(*shown), QStringList());

        // Without an autorun request activation does nothing and the window stays.
        shown->activateWindow();
        QTest::qWait(50);
        QVERIFY(shown->isVisible());
        QVERIFY(!shown->AutorunStatus());
        QCOMPARE(m_generated + m_published, 0);
    }

    // The first activation runs the pending request once, closes the window
    // (which remembers the catalog) and answers the request's status.
    void autorunRunsOnceOnFirstActivation_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("generateOk");
        QTest::addColumn<bool>("publishOk");
        QTest::addColumn<int>("generated");
        QTest::addColumn<int>("published");
        QTest::addColumn<int>("status");
        QTest::newRow("generate") << QStringLiteral("generate") << true << true << 1 << 0 << 0;
        QTest::newRow("publish fails") << QStringLiteral("publish") << true << false << 0 << 1 << 1;
        QTest::newRow("genpub publishes after a failed generation")
            << QStringLiteral("genpub") << false << true << 1 << 1 << 1;
    }
    void autorunRunsOnceOnFirstActivation() {
        QFETCH(QString, action);
        QFETCH(bool, generateOk);
        QFETCH(bool, publishOk);
        shell::App().autoRunAction = action;
        shell::App().autoRunPending = true;

        ui::MainWindow window(Commands(generateOk, publishOk));
        window.ShowCatalog();
        window.show();
        window.activateWindow();
        QTRY_VERIFY(window.AutorunStatus().has_value());
        QTRY_VERIFY(!window.isVisible());
        QTEST(*window.AutorunStatus(), "status");
        QTEST(m_generated, "generated");
        QTEST(m_published, "published");
        QCOMPARE(shell::Settings().lastOpenFile, m_catalog);

        window.show();
        window.activateWindow();
        QTest::qWait(50);
        QTEST(m_generated, "generated");
        QTEST(m_published, "published");
    }

private:
    shell::AutorunCommands Commands(bool generateOk, bool publishOk) {
        return {[this, generateOk] {
                    ++m_generated;
                    return generateOk;
                },
                [this, publishOk] {
                    ++m_published;
                    return publishOk;
                }};
    }

    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<OpenedCatalog> m_opened;
    QString m_catalog;
    int m_generated = 0;
    int m_published = 0;
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
