/*
 * Drives the catalog preferences dialog through scripted modal sessions and checks what reaches
 * the opened catalog's preferences record. Before each test, init builds a temporary home, a
 * scripted prompter and a fixture catalog in a Shop folder whose record reads as not yet set. It
 * then opens that catalog and shows the main window over its document. Each test registers a
 * script with OnModalDialog before the call that opens the dialog, because the modal call blocks
 * until the script closes it. Afterwards the test reads the stored preferences, and it reads the
 * prompter's recorded messages to check refusals and questions.
 */
#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "config/BillingKeys.h"
#include "config/OrderTables.h"
#include "ui/CatalogPreferencesDialog.h"
#include "ui/MainWindow.h"

#include "shell/AppState.h"
#include "store/CatalogDocument.h"
#include "store/PreferenceFields.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <optional>
#include <utility>

using namespace storemill;
using namespace storemill::test;
using store::Pref;

// One test object per run; the slots share the fixture members below, which init rebuilds and
// cleanup destroys around every test function.
class CatalogPreferencesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fixture's SQL clears HTML File and Preferences Set so the record looks unset, and it
    // turns ordering and the forced item page update off; several tests start from those values.
    void init() {
        m_home.emplace();
        m_prompter.emplace();
        // The home must be seeded before Path is used to place the catalog inside it.
        m_home->Seed();
        m_catalog = m_home->Path(QStringLiteral("Shop/store.smc"));
        // Shop is created before the fixture catalog is written into it.
        QDir().mkpath(m_home->Path(QStringLiteral("Shop")));
        MakeFixtureCatalog(m_catalog, {"INSERT INTO [Categories] ([Category]) VALUES ('Tools')",
                                       "UPDATE [preferences] SET [Store Name] = 'Harbour Goods', "
                                       "[Order Enabled] = 0, [Preferences force item page update] = 0, "
                                       "[Preferences Set] = 0, [HTML File] = NULL"});
        // emplace returns the new object, so Open can be chained on it.
        m_opened.emplace().Open(m_catalog);
        m_window = ShowMainWindow(m_opened->Document());
    }
    // Teardown runs in the reverse order of init: the window built over the document goes first,
    // then the catalog, the prompter and finally the temporary home that holds the files.
    void cleanup() {
        m_window.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // The menu entry opens the five tabs over the record; a new catalog is
    // offered html/stmill.htm beside it. OK writes the tabs in their stored
    // forms, marks the preferences as set and leaves the item pages alone.
    void menuOpensTheDialogAndOkWrites() {
        bool ran = false;
        // The flag proves the script ran at all; without it, a dialog that never opened would pass
        // every check inside the lambda unnoticed.
        OnModalDialog([&](QDialog& dialog) {
            ran = true;
            QCOMPARE(dialog.objectName(), QStringLiteral("frmPref"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Catalog Preferences"));
            auto* tabs = dialog.findChild<QTabWidget*>();
            QStringList captions;
            for (int i = 0; i < tabs->count(); ++i)
                captions << tabs->tabText(i);
            // A doubled ampersand is Qt's escape for a literal "&" in a caption; a single one
            // marks the mnemonic letter.
            QCOMPARE(captions, (QStringList{"&Administration", "&Preferences", "Appearance", "&Shopping Cart",
                                            "Publishing && Server Config"}));
            QCOMPARE(tabs->currentIndex(), 0);
            // An empty list means every control in the dialog has an accessible name.
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            QCOMPARE(Text(dialog, "txtStoreName"), QStringLiteral("Harbour Goods"));
            // With HTML File empty in the record, the offered page sits under the catalog's own
            // folder, here <home>/Shop/html/stmill.htm.
            QCOMPARE(Text(dialog, "txtHtmlFile"),
                     QDir(m_home->Path(QStringLiteral("Shop"))).filePath("html/stmill.htm"));
            QCOMPARE(Child<QLineEdit>(dialog, "txtPassword")->echoMode(), QLineEdit::Password);

            SetText(dialog, "txtAdminEmail", QStringLiteral("admin@harbour.test"));
            SetText(dialog, "txtRemoteServer", QStringLiteral("FTP.Harbour.test"));
            SetText(dialog, "txtPassword", QStringLiteral("S3cret-Pass"));
            SetText(dialog, "txtPublishPath", QStringLiteral("/www/shop"));
            // OK must pass validation here, because the admin email was filled in and ordering
            // stays off.
            Click(dialog, "cmdOK");
            QVERIFY(!dialog.isVisible());
        });
        // The menu action is triggered rather than the edit function being called directly, so the
        // wiring of mnuCatPref is also covered.
        Child<QAction>(*m_window, "mnuCatPref")->trigger();
        QVERIFY(ran);
        const store::Preferences& stored = m_opened->Document().Prefs();
        QVERIFY(stored.Bool(Pref::PreferencesSet));
        QCOMPARE(stored.Text(Pref::AdminEmail), QStringLiteral("admin@harbour.test"));
        QCOMPARE(stored.Text(Pref::HTMLFile),
                 QDir(m_home->Path(QStringLiteral("Shop"))).filePath("html/stmill.htm"));
        // Storing the offered page also creates its html folder beside the catalog.
        QVERIFY(QFileInfo(m_home->Path(QStringLiteral("Shop/html"))).isDir());
        // The server name is stored in lower case: "FTP.Harbour.test" becomes "ftp.harbour.test".
        QCOMPARE(stored.Text(Pref::PublishRemoteServer), QStringLiteral("ftp.harbour.test"));
        // The publish path is stored with backslashes and a trailing one: "/www/shop" becomes
        // \www\shop\.
        QCOMPARE(stored.Text(Pref::PublishPathToCatalogHTML), QStringLiteral("\\www\\shop\\"));
        // The dialog never touched the tolerance, so 5 is what the dialog carried through from its
        // own default.
        QCOMPARE(stored.Int(Pref::PublishTolerance), 5);
        QVERIFY(!stored.Bool(Pref::PreferencesForceItemPageUpdate));
        // The document's page extension follows the stored page's ".htm".
        QCOMPARE(m_opened->Document().PageExtension(), QStringLiteral(".htm"));
        // The progress panel of the first opening is put away again.
        QVERIFY(!Child(*m_window, "fraProgress")->isVisible());
        QVERIFY(Child(*m_window, "cboSort")->isVisible());
        // The password is never written to the activity log.
        QFile log(shell::App().logFilePath);
        // The log check only runs when a log file exists and opens; otherwise there is nothing to
        // search.
        if (log.open(QIODevice::ReadOnly))
            QVERIFY(!log.readAll().contains("S3cret-Pass"));
    }

    // A refused OK names its tab and box and keeps the dialog open; Cancel
    // then writes nothing, the merchant's ordering click included.
    void failureShowsItsTabAndCancelWritesNothing() {
        // Ordering is switched on so that the order email becomes required, and a blank entry of
        // two spaces fails that rule.
        OnModalDialog([&](QDialog& dialog) {
            SetText(dialog, "txtAdminEmail", QStringLiteral("admin@harbour.test"));
            Click(dialog, "chkOrderEnabled");
            SetText(dialog, "txtOrderEmail", QStringLiteral("  "));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            const shell::Message& refusal = m_prompter->Messages().back();
            QCOMPARE(refusal.text, QStringLiteral("Please enter an email address orders should be sent to"));
            QCOMPARE(refusal.title, QStringLiteral("Email Address Required"));
            // Index 3 is the "&Shopping Cart" tab in the caption list checked by the first test.
            QCOMPARE(dialog.findChild<QTabWidget*>()->currentIndex(), 3);
            QCOMPARE(dialog.focusWidget(), Child(dialog, "txtOrderEmail"));

            // This edit after the refusal must also be discarded by Cancel.
            SetText(dialog, "txtStoreName", QStringLiteral("Another Name"));
            Click(dialog, "cmdCancel");
            QVERIFY(!dialog.isVisible());
        });
        // The edit function is called directly here; the menu path was covered by the first test.
        ui::EditCatalogPreferences(m_window.get(), m_opened->Document());
        const store::Preferences& stored = m_opened->Document().Prefs();
        QCOMPARE(stored.Text(Pref::StoreName), QStringLiteral("Harbour Goods"));
        // The checkbox click inside the dialog did not reach the record, because Cancel discarded
        // it.
        QVERIFY(!stored.Bool(Pref::OrderEnabled));
        QVERIFY(!stored.Bool(Pref::PreferencesForceItemPageUpdate));
        QVERIFY(!stored.Bool(Pref::PreferencesSet));
    }

    // Ordering off greys the cart and the server boxes but not publishing;
    // each switch opens its own button; the merchant's click marks the item
    // pages for rewriting, which OK stores.
    void orderingRuleEnablesTheCartAndServerBoxes() {
        // Ordering starts off because the fixture stored Order Enabled = 0, so the cart and server
        // boxes open greyed while the publishing ones do not.
        OnModalDialog([&](QDialog& dialog) {
            QVERIFY(!Child(dialog, "txtOrderEmail")->isEnabled());
            QVERIFY(!Child(dialog, "cmdOrderOptions")->isEnabled());
            QVERIFY(!Child(dialog, "txtCgiPath")->isEnabled());
            QVERIFY(!Child(dialog, "cmdSecurity")->isEnabled());
            QVERIFY(Child(dialog, "txtPublishPath")->isEnabled());
            QVERIFY(Child(dialog, "cmdAdvanced")->isEnabled());

            Click(dialog, "chkOrderEnabled");
            QVERIFY(Child(dialog, "txtOrderEmail")->isEnabled());
            QVERIFY(Child(dialog, "txtCgiPath")->isEnabled());
            QVERIFY(Child(dialog, "cmdServerCgi")->isEnabled());
            QVERIFY(!Child(dialog, "cmdShipping")->isEnabled());
            Click(dialog, "chkEnableShipping");
            QVERIFY(Child(dialog, "cmdShipping")->isEnabled());
            QVERIFY(!Child(dialog, "cmdSalesTax")->isEnabled());
            // setChecked is used here instead of a click to force the box on; the following click
            // then turns it off and greys the days box again.
            Child<QCheckBox>(dialog, "chkUseCookies")->setChecked(true);
            QVERIFY(Child(dialog, "txtCartsDays")->isEnabled());
            Click(dialog, "chkUseCookies");
            QVERIFY(!Child(dialog, "txtCartsDays")->isEnabled());

            // Turning ordering off again greys the shipping button even though its own checkbox is
            // still on.
            Click(dialog, "chkOrderEnabled");
            QVERIFY(!Child(dialog, "cmdShipping")->isEnabled());
            QVERIFY(!Child(dialog, "txtCgiPath")->isEnabled());
            SetText(dialog, "txtAdminEmail", QStringLiteral("admin@harbour.test"));
            Click(dialog, "cmdOK");
            QVERIFY(!dialog.isVisible());
        });
        // The edit function returns true when the dialog ended with OK.
        QVERIFY(ui::EditCatalogPreferences(m_window.get(), m_opened->Document()));
        // The flag is set although ordering ended up off; the merchant's clicks on the box are
        // enough.
        QVERIFY(m_opened->Document().Prefs().Bool(Pref::PreferencesForceItemPageUpdate));
    }

    // Browse opens frmPath on the box's path; a generated page's name is
    // refused there, another is put into the box in lower case.
    void browseChoosesTheStoreFrontPage() {
        const QString shop = m_home->Path(QStringLiteral("Shop"));
        OnModalDialog([&](QDialog& dialog) {
            SetText(dialog, "txtAdminEmail", QStringLiteral("admin@harbour.test"));
            bool chose = false;
            OnModalDialog([&](QDialog& path) {
                chose = true;
                QCOMPARE(path.objectName(), QStringLiteral("frmPath"));
                QCOMPARE(path.windowTitle(), QStringLiteral("Select Path & File Name"));
                QCOMPARE(ControlsWithoutAccessibleName(path), QStringList());
                // frmPath opens with index.htm as its file name.
                QCOMPARE(Text(path, "txtFileName"), QStringLiteral("index.htm"));
                SetText(path, "txtFileName", QStringLiteral("   "));
                // A name that is only spaces leaves OK disabled.
                QVERIFY(!Child(path, "cmdOK")->isEnabled());
                // SubCat2.htm is refused as a generated page's name, with an "Invalid Name"
                // message, and the dialog stays open.
                SetText(path, "txtFileName", QStringLiteral("SubCat2.htm"));
                Click(path, "cmdOK");
                QVERIFY(path.isVisible());
                QCOMPARE(m_prompter->Messages().back().title, QStringLiteral("Invalid Name"));
                QCOMPARE(path.focusWidget(), Child(path, "txtFileName"));
                // The surrounding spaces are trimmed and the name is lower-cased, so " Front.HTM "
                // becomes front.htm.
                SetText(path, "txtFileName", QStringLiteral(" Front.HTM "));
                Click(path, "cmdOK");
                QVERIFY(!path.isVisible());
            });
            Click(dialog, "cmdBrowse");
            QVERIFY(chose);
            // The program's html directory does not exist here.
            QCOMPARE(Text(dialog, "txtHtmlFile"), QDir(shell::App().appDir).filePath("html/front.htm"));
            // A path typed straight into the box is stored as typed, without the lower-casing that
            // Browse applies.
            SetText(dialog, "txtHtmlFile", shop + QStringLiteral("/index.htm"));
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditCatalogPreferences(m_window.get(), m_opened->Document()));
        QCOMPARE(m_opened->Document().Prefs().Text(Pref::HTMLFile), shop + QStringLiteral("/index.htm"));
    }

    // Advanced... edits the working values, which the hub's OK writes; the
    // update box greys the time controls out but keeps their values.
    void advancedPublishingReachesTheRecord() {
        OnModalDialog([&](QDialog& dialog) {
            SetText(dialog, "txtAdminEmail", QStringLiteral("admin@harbour.test"));
            // This nested script answers the PrefFTP dialog that cmdAdvanced opens from inside the
            // hub's script.
            OnModalDialog([&](QDialog& ftp) {
                QCOMPARE(ftp.objectName(), QStringLiteral("PrefFTP"));
                QCOMPARE(ftp.windowTitle(), QStringLiteral("Remote Publishing"));
                QCOMPARE(ControlsWithoutAccessibleName(ftp), QStringList());
                QCOMPARE(Text(ftp, "cboTolerance"), QStringLiteral("5"));
                // The key file box stays disabled until the protocol is SFTP.
                QVERIFY(!Child(ftp, "txtKeyFile")->isEnabled());
                // An offset of 5.5 marked "earlier" is stored as -5.5.
                SetText(ftp, "txtOffset", QStringLiteral("5.5"));
                SetText(ftp, "cboEarlierLater", QStringLiteral("earlier"));
                SetText(ftp, "cboTolerance", QStringLiteral("12"));
                SetText(ftp, "cboProtocol", QStringLiteral("SFTP"));
                QVERIFY(Child(ftp, "txtKeyFile")->isEnabled());
                // After this click the time controls are greyed but keep their text, and the
                // stored PublishUpdateChanged reads false.
                Click(ftp, "chkUpdateChanged");
                QVERIFY(!Child(ftp, "cboTolerance")->isEnabled());
                QVERIFY(!Child(ftp, "txtOffset")->isEnabled());
                QCOMPARE(Text(ftp, "txtOffset"), QStringLiteral("5.5"));
                // This OK only hands the values back to the hub; nothing is written to the record
                // until the hub's OK at the next step.
                Click(ftp, "cmdOK");
            });
            Click(dialog, "cmdAdvanced");
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditCatalogPreferences(m_window.get(), m_opened->Document()));
        const store::Preferences& stored = m_opened->Document().Prefs();
        QCOMPARE(stored.Double(Pref::PublishTimeZoneOffset), -5.5);
        QCOMPARE(stored.Int(Pref::PublishTolerance), 12);
        QVERIFY(!stored.Bool(Pref::PublishUpdateChanged));
        QCOMPARE(stored.Text(Pref::PublishProtocol), QStringLiteral("SFTP"));
    }

    // With ordering on, card data asked on the final order form and no
    // billing certificate, OK offers to create the catalog's key pair (No
    // unless answered); Yes creates it and stores its certificate.
    void billingKeyPairIsOfferedForCardData_data() {
        // Each row gives the stored certificate, whether card fields remain on the order form, the
        // queued reply and whether the question is expected.
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("cardOnFinalForm");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("asked");
        QTest::newRow("created") << QString() << true << true << true;
        QTest::newRow("declined") << QString() << true << false << true;
        QTest::newRow("certificate set") << QStringLiteral("/srv/keys/shop.crt") << true << true << false;
        // With the card and expiration fields removed, no question is asked, even though Yes would
        // be available.
        QTest::newRow("no card field") << QString() << false << true << false;
    }
    void billingKeyPairIsOfferedForCardData() {
        QFETCH(QString, certificate);
        QFETCH(bool, cardOnFinalForm);
        QFETCH(bool, answerYes);
        QFETCH(bool, asked);
        store::CatalogDocument& document = m_opened->Document();
        // The certificate row value is written into the record before the dialog opens, because
        // the question depends on it being empty.
        document.ChangePreferences([&](store::Preferences& stored) {
            stored.Set(Pref::ServerBillingCertificate, certificate);
            stored.Set(Pref::OrderUseCookies, true);
        });
        // For the "no card field" row, every field whose name contains "Card" or "Expiration" is
        // removed from the form read and written with false.
        if (!cardOnFinalForm) {
            std::vector<store::OrderFormField> fields = config::ReadOrderFields(document, false);
            std::erase_if(fields, [](const store::OrderFormField& field) {
                return field.name.contains(QStringLiteral("Card")) ||
                       field.name.contains(QStringLiteral("Expiration"));
            });
            config::WriteOrderFields(document, false, fields);
        }
        // The reply must be queued before the dialog opens, because the question appears during OK
        // inside the modal session.
        if (asked)
            m_prompter->QueueAnswer(answerYes ? shell::Answer::Yes : shell::Answer::No);
        OnModalDialog([&](QDialog& dialog) {
            Click(dialog, "chkOrderEnabled");
            // With ordering on, OK only closes the dialog once these boxes are filled; the closing
            // is checked below.
            const std::pair<const char*, const char*> entries[] = {
                {"txtAdminEmail", "admin@harbour.test"},
                {"txtOrderEmail", "orders@harbour.test"},
                {"txtHtmlPath", "/www"},
                {"txtPublishPath", "/www/shop"},
                {"txtCgiUrl", "http://harbour.test/cgi-bin/"},
                {"txtHtmlUrl", "http://harbour.test/"}};
            for (const auto& [box, text] : entries)
                SetText(dialog, box, QString::fromUtf8(text));
            Click(dialog, "cmdOK");
            QVERIFY(!dialog.isVisible());
        });
        QVERIFY(ui::EditCatalogPreferences(m_window.get(), document));

        // The question is found among all recorded messages by its title and its Yes/No buttons.
        const auto question = std::find_if(
            m_prompter->Messages().begin(), m_prompter->Messages().end(), [](const shell::Message& m) {
                return m.title == QStringLiteral("Billing Key") && m.buttons == shell::Buttons::YesNo;
            });
        QCOMPARE(question != m_prompter->Messages().end(), asked);
        const QString keyPath = config::BillingKeyPath(m_catalog);
        const QString created = config::BillingCertificatePath(keyPath);
        const bool made = asked && answerYes;
        // question is only dereferenced when it was found; in the other rows it equals end().
        if (asked)
            QVERIFY(question->defaultAnswer == shell::Answer::No);
        // The key and certificate files exist only in the "created" row.
        QCOMPARE(QFileInfo::exists(keyPath), made);
        QCOMPARE(QFileInfo::exists(created), made);
        // When nothing was made, the stored certificate is still the row's value: empty for
        // "declined" and "no card field", and the .crt path for "certificate set".
        QCOMPARE(document.Prefs().Text(Pref::ServerBillingCertificate), made ? created : certificate);
        // Ordering is on in every row, because each script clicks it on.
        QVERIFY(document.Prefs().Bool(Pref::OrderEnabled));
    }

private:
    // These are held in optionals so init and cleanup can build and destroy them anew for each
    // test.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<OpenedCatalog> m_opened;
    std::unique_ptr<ui::MainWindow> m_window;
    // The fixture catalog's file, inside the Shop folder of the temporary home.
    QString m_catalog;
};

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(CatalogPreferencesTest)
#include "CatalogPreferencesTest.moc"
