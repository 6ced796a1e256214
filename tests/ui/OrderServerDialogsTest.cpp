/*
 * Drives the ordering, order-form, sales-tax, shipping, server, security, merchant and decrypt
 * dialogs against a catalog whose final order form has three rows. Each edit function takes a
 * PreferencesSession built from a parentless owner widget, the test's PreferencesDraft and the
 * open document. Most settings are read back from the draft, while order-form rows and shipping
 * ranges are read back from the document. Handlers registered with OnModalDialog fill and submit
 * each dialog, and nested handlers do the same for child dialogs. The prompter's recorded titles
 * show which validation messages fired, and each function's return value shows whether the dialog
 * was confirmed.
 */
#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/DecryptDialog.h"
#include "ui/OrderServerDialogs.h"
#include "ui/OrderServerWindows.h"

#include "config/BillingKeys.h"
#include "config/BillingText.h"
#include "config/OrderTables.h"
#include "store/CatalogDocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <optional>

using namespace storemill;
using namespace storemill::test;
using namespace storemill::ui;
using store::Pref;

class OrderServerDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A catalog whose final order form has a heading and two fields.
    void init() {
        // A fresh home, prompter and catalog for every test, as in the option dialog tests.
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        const QString catalog = m_home->Path(QStringLiteral("store.smc"));
        // The Customer row has Group Divider -1 and Size 0, making it the heading. Email and State
        // have Required -1, which the form list shows as "Yes".
        MakeFixtureCatalog(
            catalog,
            {"DELETE FROM [Order Form Fields]",
             "INSERT INTO [Order Form Fields] ([Order], [Name], [Field Name], [Size], [Max Length], "
             "[Required], [Group Divider], [Pre Order Form Field]) VALUES "
             "(1, 'Customer', 'customer', 0, 45, 0, -1, 0), (2, 'Email', 'email', 25, 45, -1, 0, 0), "
             "(3, 'State', 'state', 15, 45, -1, 0, 0)"});
        // The owner is created only after the catalog opens, and the draft starts as a copy of the
        // document's preferences that each test then compares against.
        m_opened.emplace().Open(catalog);
        m_owner.emplace();
        m_draft = config::PreferencesDraft::From(Doc().Prefs());
    }
    // Teardown runs in reverse order of setup, so the owner widget goes first and the home
    // directory last.
    void cleanup() {
        m_owner.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // The two service boxes exclude each other; the post order statement is
    // kept in the working copy even when Ordering Options is cancelled.
    void orderingOptions() {
        // The session refers to the owner, draft and document through the holder, so it stays
        // valid for the whole test method.
        PreferencesSessionHolder holder(*this);
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("CartOptions"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Ordering Options"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // The merchant settings button starts disabled. Ticking chkMerchant enables it and
            // disables both the secure-service box and the final-form button, and unticking
            // restores them.
            QVERIFY(!Child(dialog, "cmdMerchant")->isEnabled());
            Click(dialog, "chkMerchant");
            QVERIFY(!Child(dialog, "chkSecure")->isEnabled());
            QVERIFY(!Child(dialog, "cmdFinal")->isEnabled());
            QVERIFY(Child(dialog, "cmdMerchant")->isEnabled());
            Click(dialog, "chkMerchant");
            QVERIFY(Child(dialog, "chkSecure")->isEnabled());
            QVERIFY(Child(dialog, "cmdFinal")->isEnabled());
            OnModalDialog([](QDialog& post) {
                QCOMPARE(post.objectName(), QStringLiteral("frmPostOrder"));
                QCOMPARE(ControlsWithoutAccessibleName(post), QStringList());
                // The surrounding spaces are trimmed on save, as the "Thanks!" check below shows.
                Child<QPlainTextEdit>(post, "txtStatement")->setPlainText(QStringLiteral("  Thanks!  "));
                Click(post, "Command1");
            });
            Click(dialog, "cmdPost");
            // The secure box is ticked and then Command2 cancels, so the function returns false
            // and that preference stays unchanged. The statement saved through the child dialog is
            // still kept.
            Click(dialog, "chkSecure");
            Click(dialog, "Command2");
        });
        QVERIFY(!EditOrderingOptions(holder.session));
        QCOMPARE(m_draft.Text(Pref::OrderFormSubmitThankYou), QStringLiteral("Thanks!"));
        QVERIFY(!m_draft.Changed(Pref::UseTrivexSecureServer));

        // The second pass ticks the box and presses Command1, so this time the function returns
        // true and the flag is stored.
        OnModalDialog([](QDialog& dialog) {
            Click(dialog, "chkSecure");
            Click(dialog, "Command1");
        });
        QVERIFY(EditOrderingOptions(holder.session));
        QVERIFY(m_draft.Bool(Pref::UseTrivexSecureServer));
    }

    // Moving, adding and deleting work on the list; OK writes the rows at
    // once and the statement into the working copy.
    void finalOrderForm() {
        PreferencesSessionHolder holder(*this);
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmFinalOrder"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            auto* list = Child<QTreeWidget>(dialog, "lstFields");
            // Column 1 holds the required flag, and row 1 is Email.
            QCOMPARE(list->topLevelItemCount(), 3);
            QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Yes"));
            // Move up starts disabled, and selecting the last row disables move down.
            QVERIFY(!Child(dialog, "cmdMoveUp")->isEnabled());
            list->setCurrentItem(list->topLevelItem(2));
            QVERIFY(!Child(dialog, "cmdMoveDown")->isEnabled());
            Click(dialog, "cmdMoveUp"); // State above Email
            // Column 0 is compared after trimming, so any padding the list adds around names does
            // not matter.
            QCOMPARE(list->currentItem()->text(0).trimmed(), QStringLiteral("State"));
            OnModalDialog([](QDialog& field) {
                QCOMPARE(field.windowTitle(), QStringLiteral("Order Form Fields"));
                QCOMPARE(ControlsWithoutAccessibleName(field), QStringList());
                // A new field starts as a field rather than a heading, with size 25 and max length
                // 35.
                QCOMPARE(Text(field, "txtSize"), QStringLiteral("25"));
                QCOMPARE(Text(field, "txtMaxLength"), QStringLiteral("35"));
                QVERIFY(Child<QRadioButton>(field, "optField")->isChecked());
                // "email" is already a field name, so OK leaves the dialog open, as the next check
                // shows.
                SetText(field, "txtName", QStringLiteral("email"));
                Click(field, "Command1");
                QVERIFY(field.isVisible()); // the name is taken
                // Choosing a heading disables the size box, in line with the fixture heading whose
                // Size is 0.
                Child<QRadioButton>(field, "optGroup")->click();
                QVERIFY(!Child(field, "txtSize")->isEnabled());
                SetText(field, "txtName", QStringLiteral("Billing Information"));
                Click(field, "Command1");
            });
            Click(dialog, "cmdAdd");
            QCOMPARE(list->topLevelItemCount(), 4);
            QCOMPARE(list->currentItem()->text(0), QStringLiteral("Billing Information"));
            // Row 0 is still the Customer heading, since the move only swapped rows 1 and 2; the
            // queued Yes confirms its deletion.
            list->setCurrentItem(list->topLevelItem(0));
            m_prompter->QueueAnswer(shell::Answer::Yes);
            Click(dialog, "cmdDelete");
            QCOMPARE(m_prompter->Titles().last(), QStringLiteral("Delete Field"));
            QCOMPARE(list->topLevelItemCount(), 3);
            Child<QPlainTextEdit>(dialog, "txtStatement")
                ->setPlainText(QStringLiteral(" Check your order. "));
            Click(dialog, "Command1");
        });
        QVERIFY(EditOrderForm(holder.session, false));
        QStringList names;
        // The rows come back renumbered from 1: State moved above Email, Customer was deleted and
        // the new heading was appended last. The false here matches the one passed to
        // EditOrderForm.
        for (const store::OrderFormField& field : config::ReadOrderFields(Doc(), false))
            names << QString::number(field.order) + u' ' + field.name;
        QCOMPARE(names, (QStringList{QStringLiteral("1 State"), QStringLiteral("2 Email"),
                                     QStringLiteral("3 Billing Information")}));
        QCOMPARE(m_draft.Text(Pref::OrderFormStatement), QStringLiteral("Check your order."));
    }

    void salesTax() {
        PreferencesSessionHolder holder(*this);
        // Presetting the related field to State makes the combo open on State.
        m_draft.Set(Pref::OrderSalesTaxRelatedField, QStringLiteral("State"));
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("PrefSalesTax"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            auto* fields = Child<QComboBox>(dialog, "cboField");
            QCOMPARE(fields->count(), 2); // headings are not offered
            QCOMPARE(fields->currentText(), QStringLiteral("State"));
            // "1001" fits in the four characters but is still refused; the dialog stays open and
            // records the single Illegal Characters title.
            QCOMPARE(Child<QLineEdit>(dialog, "STaxText")->maxLength(), 4);
            SetText(dialog, "STaxText", QStringLiteral("1001"));
            Click(dialog, "Command1");
            QVERIFY(dialog.isVisible());
            SetText(dialog, "STaxText", QStringLiteral("6.5"));
            SetText(dialog, "Text1", QStringLiteral(" OH,Ohio "));
            // Index 0 is Email, because the heading is skipped and the rows keep their order.
            fields->setCurrentIndex(0);
            Click(dialog, "Command1");
        });
        QVERIFY(EditSalesTax(holder.session));
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Illegal Characters")});
        QCOMPARE(m_draft.Double(Pref::OrderSalesTaxPercentage), 6.5);
        QCOMPARE(m_draft.Text(Pref::OrderSalesTaxChargeFrom), QStringLiteral("OH,Ohio"));
        QCOMPARE(m_draft.Text(Pref::OrderSalesTaxRelatedField), QStringLiteral("Email"));
    }

    // A range added through Shipping Value reaches the table on OK.
    void shipping() {
        PreferencesSessionHolder holder(*this);
        // An empty calculation method makes the basis combo open on Total Weight.
        m_draft.Set(Pref::OrderShippingCalculationMethod, QString());
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("PrefShipping"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            QCOMPARE(Child<QComboBox>(dialog, "cboBasis")->currentText(), QStringLiteral("Total Weight"));
            // Edit stays disabled while no range is selected.
            QVERIFY(!Child(dialog, "cmdEdit")->isEnabled());
            OnModalDialog([](QDialog& value) {
                QCOMPARE(value.objectName(), QStringLiteral("prefShippingValue"));
                QCOMPARE(ControlsWithoutAccessibleName(value), QStringList());
                auto* low = Child<QLineEdit>(value, "txtLow");
                low->setFocus();
                // Typing drops the grouping comma, so the field ends up holding 1000.50.
                QTest::keyClicks(low, QStringLiteral("1,000.50"));
                QCOMPARE(low->text(), QStringLiteral("1000.50"));
                // A high bound equal to the low one is refused with Invalid Value; 5000 is then
                // accepted.
                SetText(value, "txtHigh", QStringLiteral("1000.5"));
                Click(value, "Command1");
                QVERIFY(value.isVisible());
                SetText(value, "txtHigh", QStringLiteral("5000"));
                SetText(value, "txtAmount", QStringLiteral("10"));
                // Percentage mode hides the currency label, and the range's amount column shows "
                // 10%".
                Click(value, "chkPercentage");
                QVERIFY(!Child(value, "lblCurrencyLeft")->isVisible());
                Click(value, "Command1");
            });
            Click(dialog, "cmdAdd");
            auto* list = Child<QTreeWidget>(dialog, "lstRanges");
            QCOMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral(" 10%"));
            // Basis index 0 is stored as "price". The range read back holds low, high, amount and
            // the percentage flag, in the order they were entered.
            Child<QComboBox>(dialog, "cboBasis")->setCurrentIndex(0);
            Click(dialog, "Command1");
        });
        QVERIFY(EditShipping(holder.session));
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Invalid Value")});
        QCOMPARE(config::ReadShippingRanges(Doc()),
                 (std::vector<config::ShippingRange>{{1000.5, 5000, 10, true}}));
        QCOMPARE(m_draft.Text(Pref::OrderShippingCalculationMethod), QStringLiteral("price"));
    }

    void serverAndCgi() {
        PreferencesSessionHolder holder(*this);
        // The preset UNIX type makes the Windows frame start disabled.
        m_draft.Set(Pref::ServerType, QStringLiteral("UNIX"));
        m_draft.Set(Pref::ServerScriptName, QStringLiteral("stmill.cgi"));
        m_draft.Set(Pref::ServerForceCGIUpdate, false);
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("PrefCGIServer"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            QVERIFY(!Child(dialog, "fraWindows")->isEnabled());
            Child<QComboBox>(dialog, "cboServerType")->setCurrentText(QStringLiteral("Windows (NT,95,98)"));
            QVERIFY(Child(dialog, "fraWindows")->isEnabled());
            QVERIFY(!Child(dialog, "fraUnix")->isEnabled());
            SetText(dialog, "txtWinCatalog", QStringLiteral("d:\\shop"));
            // A bare "d:" CGI path is refused on OK, and focus moves to that box. "d:\\cgi-bin" is
            // then accepted and stored with a trailing backslash.
            SetText(dialog, "txtWinCgi", QStringLiteral("d:"));
            SetText(dialog, "txtRecordsPath", QStringLiteral(" /home/shop/orders "));
            SetText(dialog, "txtCertificate", QStringLiteral(" /home/shop/billing.crt "));
            SetText(dialog, "txtKeyPassphrase", QStringLiteral("pass phrase"));
            // Creating a key records a Billing Key message and clears the passphrase. The key file
            // and its certificate are checked afterwards at the paths that BillingKeyPath and
            // BillingCertificatePath derive from the catalog path.
            Click(dialog, "cmdCreateKey");
            QCOMPARE(m_prompter->Titles().last(), QStringLiteral("Billing Key"));
            QCOMPARE(Text(dialog, "txtKeyPassphrase"), QString());
            // One No answer is queued before each OK press.
            m_prompter->QueueAnswer(shell::Answer::No); // keep stmill.cgi
            Click(dialog, "Command1");
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.focusWidget(), Child(dialog, "txtWinCgi"));
            SetText(dialog, "txtWinCgi", QStringLiteral("d:\\cgi-bin"));
            m_prompter->QueueAnswer(shell::Answer::No);
            Click(dialog, "Command1");
        });
        QVERIFY(EditServerAndCgi(holder.session));
        QCOMPARE(m_draft.Text(Pref::ServerType), QStringLiteral("Windows (NT,95,98)"));
        QCOMPARE(m_draft.Text(Pref::ServerScriptName), QStringLiteral("stmill.cgi"));
        QCOMPARE(m_draft.Text(Pref::ServerNTPathToCGI), QStringLiteral("d:\\cgi-bin\\"));
        QCOMPARE(m_draft.Text(Pref::ServerOrderRecordsPath), QStringLiteral("/home/shop/orders"));
        QCOMPARE(m_draft.Text(Pref::ServerBillingCertificate), QStringLiteral("/home/shop/billing.crt"));
        const QString key = config::BillingKeyPath(Doc().Path());
        QVERIFY(QFile::exists(key));
        QVERIFY(QFile::exists(config::BillingCertificatePath(key)));
        // The force-update flag was preset false and ends up true after these edits.
        QVERIFY(m_draft.Bool(Pref::ServerForceCGIUpdate));
    }

    void security() {
        PreferencesSessionHolder holder(*this);
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("PrefSecServer"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // The secure path is stored with its slashes turned into backslashes plus a trailing
            // one. The http URL is refused with Incorrect Setting, and the uppercase HTTPS URL is
            // accepted with a slash appended.
            SetText(dialog, "txtSecurePath", QStringLiteral("/secure/cgi"));
            SetText(dialog, "txtSecureUrl", QStringLiteral("http://secure.example.com"));
            Click(dialog, "Command1");
            QVERIFY(dialog.isVisible());
            SetText(dialog, "txtSecureUrl", QStringLiteral("HTTPS://secure.example.com/cgi"));
            Click(dialog, "Command1");
        });
        QVERIFY(EditSecurity(holder.session));
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Incorrect Setting")});
        QCOMPARE(m_draft.Text(Pref::ServerPathToSecureCGI), QStringLiteral("\\secure\\cgi\\"));
        QCOMPARE(m_draft.Text(Pref::ServerURLToSecureCGI), QStringLiteral("HTTPS://secure.example.com/cgi/"));
    }

    // The two services share one set of fields; the key is masked.
    void merchantAndSecureService() {
        PreferencesSessionHolder holder(*this);
        // The preset login is shown after switching to processor index 1, because the processors
        // share one set of fields.
        m_draft.Set(Pref::OrderProcessorLoginName, QStringLiteral("shop1"));
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmMerchant"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            QCOMPARE(Child<QLineEdit>(dialog, "txtTransactionKey")->echoMode(), QLineEdit::Password);
            Child<QComboBox>(dialog, "cboProcessor")->setCurrentIndex(1);
            QCOMPARE(Text(dialog, "txtLogin"), QStringLiteral("shop1"));
            QCOMPARE(Text(dialog, "lblLogin"), QStringLiteral("Quick Commerce login name:"));
            // Choosing version 2.5 disables the optional field.
            Child<QComboBox>(dialog, "cboVersion")->setCurrentText(QStringLiteral("2.5"));
            QVERIFY(!Child(dialog, "txtOptional")->isEnabled());
            SetText(dialog, "txtTransactionKey", QStringLiteral("tk-1"));
            // The login "testing" triggers a Login Warning, but the settings are still saved.
            SetText(dialog, "txtLogin", QStringLiteral("testing"));
            Click(dialog, "Command1");
        });
        QVERIFY(EditMerchant(holder.session));
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Login Warning")});
        QCOMPARE(m_draft.Text(Pref::OrderProcessorToUse), QStringLiteral("Quick Commerce"));
        QCOMPARE(m_draft.Text(Pref::AuthorizeNetVersion), QStringLiteral("2.5"));
        QCOMPARE(m_draft.Text(Pref::OrderProcessorTransactionKey), QStringLiteral("tk-1"));

        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmTrivexSecure"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // The redirect is trimmed; unticking cards clears the Visa preference, and ticking
            // checks sets the checks one.
            SetText(dialog, "txtRedirect", QStringLiteral(" http://shop.example.com/done "));
            Child<QCheckBox>(dialog, "chkCards")->setChecked(false);
            Child<QCheckBox>(dialog, "chkChecks")->setChecked(true);
            Click(dialog, "Command1");
        });
        QVERIFY(EditSecureService(holder.session));
        QCOMPARE(m_draft.Text(Pref::OrderTrivexSecureRedirect),
                 QStringLiteral("http://shop.example.com/done"));
        QVERIFY(m_draft.Bool(Pref::OrderAcceptChecks));
        QVERIFY(!m_draft.Bool(Pref::OrderAcceptVisa));
    }

    void decrypt() {
        const QString plain = QStringLiteral("Card: 4111 1111 1111 1111");
        // The plain text is encoded with ShiftText, whose optional result is dereferenced and so
        // must hold a value. It is then padded with spaces and a newline to check that pasting
        // tolerates them.
        QGuiApplication::clipboard()->setText(QStringLiteral("  ") + *config::ShiftText(true, plain) +
                                              QStringLiteral("\n"));
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmDecrypt"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // Decrypt and Copy stay disabled until text has been pasted.
            QVERIFY(!Child(dialog, "cmdDecrypt")->isEnabled());
            QVERIFY(!Child(dialog, "cmdCopy")->isEnabled());
            Click(dialog, "cmdPaste");
            QVERIFY(Child(dialog, "cmdDecrypt")->isEnabled());
            Click(dialog, "cmdDecrypt");
            QCOMPARE(Child<QPlainTextEdit>(dialog, "txtDecrypted")->toPlainText(), plain);
            Click(dialog, "cmdCopy");
            QCOMPARE(QGuiApplication::clipboard()->text(), plain);
            // Input that starts with a control character fails with a Decrypt Information message
            // and disables Copy again.
            Child<QPlainTextEdit>(dialog, "txtEncrypted")->setPlainText(QStringLiteral("\x01 plain"));
            Click(dialog, "cmdDecrypt");
            QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Decrypt Information")});
            QVERIFY(!Child(dialog, "cmdCopy")->isEnabled());
            Click(dialog, "cmdDone");
        });
        // The owner widget is passed as the parent; there is no return value to check, and the
        // handler does all the checking.
        DecryptBillingInformation(&*m_owner);
    }

private:
    // Valid only between init and cleanup, while m_opened holds a value.
    store::CatalogDocument& Doc() { return m_opened->Document(); }

    // As a nested class it can read the test's private members to build the session.
    struct PreferencesSessionHolder {
        explicit PreferencesSessionHolder(OrderServerDialogsTest& test)
            : session{&*test.m_owner, test.m_draft, test.Doc()} {}
        ui::PreferencesSession session;
    };

    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<OpenedCatalog> m_opened;
    // A parentless widget that serves as the owner of every dialog opened through the session.
    std::optional<QWidget> m_owner;
    // Reassigned in every init from the freshly opened document's preferences.
    config::PreferencesDraft m_draft;
};

QTEST_MAIN(OrderServerDialogsTest)
#include "OrderServerDialogsTest.moc"
