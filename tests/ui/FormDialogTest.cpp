/*
 * Checks the shared form-dialog behaviour through SampleDialog editing a SampleForm, and it checks
 * FormBinder directly. Before each test, init shows an owner window at a fixed geometry. Scripts
 * registered with OnModalDialog drive the dialog, and the prompter records each refusal message.
 * The tests cover the order in which validation failures are reported, that Cancel and Escape
 * leave the form alone, that bindings work in both directions for each control kind, and the
 * common captions, centring, help and accessible names.
 */
#include "SampleDialog.h"
#include "UiTestSupport.h"
#include "support/TestSupport.h"

#include "shell/Desktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// These baseline values are what the dialog loads; comparing the form against a fresh copy proves
// nothing was stored.
SampleForm StartingForm() {
    SampleForm form;
    form.name = QStringLiteral("Desk Lamp");
    form.featured = true;
    form.quantity = QStringLiteral("3");
    form.unit = QStringLiteral("dozen");
    form.note = QStringLiteral("Ships in a box");
    return form;
}

// Looks up the dialog's tab widget by its object name, "tabs".
QTabWidget& TabsOf(const QDialog& dialog) {
    return *dialog.findChild<QTabWidget*>(QStringLiteral("tabs"));
}

// The tab that holds the named control, -1 when none does.
int TabHolding(const QDialog& dialog, const QString& control) {
    QTabWidget& tabs = TabsOf(dialog);
    auto* widget = dialog.findChild<QWidget*>(control);
    // isAncestorOf also finds controls nested deeper in a tab's page; a null widget matches no
    // tab.
    for (int i = 0; i < tabs.count(); ++i) {
        if (widget && tabs.widget(i)->isAncestorOf(widget))
            return i;
    }
    return -1;
}

// One field for each kind of control a form binds.
struct EveryKind {
    QString line;
    QString plain;
    bool checked = false;
    // -1 means no combo entry is selected.
    int index = -1;
    QString choice;
    int spin = 0;
    int slider = 0;
    bool operator==(const EveryKind&) const = default;
};

} // namespace

class FormDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The owner is given a fixed geometry and shown, so the dialog's centring can be measured
    // against its frame.
    void init() {
        m_home.emplace();
        m_prompter.emplace();
        m_owner.emplace();
        m_owner->setGeometry(120, 80, 800, 600);
        m_owner->show();
    }
    void cleanup() {
        // The handler is reset because the capturing lambda set in followsTheDialogConventions
        // refers to a local of that finished test.
        shell::SetShellOpenHandler({});
        m_owner.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Each failure in turn shows its exact message, brings its tab forward and
    // puts the focus in its control, storing nothing; once everything is
    // valid OK closes the dialog and the form carries the values.
    void failuresLeadToTheirControlUntilTheFormIsValid() {
        SampleForm form = StartingForm();
        bool scriptRan = false;
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(Text(dialog, QStringLiteral("txtName")), QStringLiteral("Desk Lamp"));
            QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("chkFeatured"))->isChecked());
            QCOMPARE(Text(dialog, QStringLiteral("txtQuantity")), QStringLiteral("3"));
            QCOMPARE(Text(dialog, QStringLiteral("cboUnit")), QStringLiteral("dozen"));
            QCOMPARE(Text(dialog, QStringLiteral("txtNote")), QStringLiteral("Ships in a box"));

            // Several fields are changed at once and tab 1 is brought forward; the name is still
            // the first failure reported.
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("   "));
            SetText(dialog, QStringLiteral("txtQuantity"), QStringLiteral("0"));
            SetText(dialog, QStringLiteral("txtNote"), QStringLiteral("Fragile"));
            SetText(dialog, QStringLiteral("cboUnit"), QStringLiteral("pair"));
            TabsOf(dialog).setCurrentIndex(1);
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(dialog.isVisible());
            // Each failed OK shows exactly one message.
            QCOMPARE(m_prompter->Messages().size(), 1u);
            QCOMPARE(m_prompter->Messages()[0].text, QStringLiteral("Please enter a name."));
            QCOMPARE(m_prompter->Messages()[0].title, QStringLiteral("Missing Name"));
            QCOMPARE(TabsOf(dialog).currentIndex(), TabHolding(dialog, QStringLiteral("txtName")));
            QCOMPARE(dialog.focusWidget()->objectName(), QStringLiteral("txtName"));

            // The name passes with its spaces; the expected form below keeps them untrimmed.
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("  Floor Lamp "));
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Messages().size(), 2u);
            const shell::Message& shown = m_prompter->Messages()[1];
            QCOMPARE(shown.text, QStringLiteral("The quantity must be a whole number from 1 to 999."));
            QCOMPARE(shown.title, QStringLiteral("Invalid Quantity"));
            QCOMPARE(shown.icon, shell::Icon::Stop);
            // The quantity lives on tab 1.
            QCOMPARE(TabsOf(dialog).currentIndex(), 1);
            QCOMPARE(TabsOf(dialog).currentIndex(), TabHolding(dialog, QStringLiteral("txtQuantity")));
            QCOMPARE(dialog.focusWidget()->objectName(), QStringLiteral("txtQuantity"));
            QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("txtQuantity"))->isVisible());
            // Failed OKs leave the caller's form untouched.
            QCOMPARE(form, StartingForm());

            // 12 lies within 1 to 999, so this OK succeeds without a new message.
            SetText(dialog, QStringLiteral("txtQuantity"), QStringLiteral("12"));
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(m_prompter->Messages().size(), 2u);
            scriptRan = true;
        });
        // Edit returns true when the dialog closed with OK and wrote the form.
        QVERIFY(SampleDialog::Edit(&*m_owner, form));
        QVERIFY(scriptRan);

        SampleForm expected = StartingForm();
        expected.name = QStringLiteral("  Floor Lamp ");
        expected.quantity = QStringLiteral("12");
        expected.unit = QStringLiteral("pair");
        expected.note = QStringLiteral("Fragile");
        QCOMPARE(form, expected);
    }

    // Cancel, Escape or an invalid form left with Cancel: the form stays as it was.
    void cancelLeavesTheFormUnchanged_data() {
        QTest::addColumn<bool>("tryOkFirst");
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false << false;
        QTest::newRow("Escape key") << false << true;
        QTest::newRow("Cancel after a failed OK") << true << false;
    }
    void cancelLeavesTheFormUnchanged() {
        QFETCH(bool, tryOkFirst);
        QFETCH(bool, escape);
        SampleForm form = StartingForm();
        bool closed = false;
        OnModalDialog([&](QDialog& dialog) {
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("Other"));
            dialog.findChild<QCheckBox*>(QStringLiteral("chkFeatured"))->setChecked(false);
            SetText(dialog, QStringLiteral("txtQuantity"),
                    tryOkFirst ? QStringLiteral("x") : QStringLiteral("40"));
            if (tryOkFirst) {
                Click(dialog, QStringLiteral("cmdOK"));
                QCOMPARE(m_prompter->Messages().size(), 1u);
            }
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                Click(dialog, QStringLiteral("cmdCancel"));
            closed = !dialog.isVisible();
        });
        // Edit returns false and leaves the form as it was, in every row.
        QVERIFY(!SampleDialog::Edit(&*m_owner, form));
        QVERIFY(closed);
        QCOMPARE(form, StartingForm());
    }

    // Loading sets each control from its field; storing reads what the user
    // left in each control.
    void bindingsCarryEveryKindOfControlBothWays() {
        QWidget page;
        QLineEdit line(&page);
        QPlainTextEdit plain(&page);
        QCheckBox check(&page);
        QComboBox byIndex(&page);
        QComboBox byText(&page);
        QSpinBox spin(&page);
        QSlider slider(&page);
        for (QComboBox* combo : {&byIndex, &byText})
            combo->addItems({QStringLiteral("each"), QStringLiteral("dozen"), QStringLiteral("pair")});
        ui::FormBinder<EveryKind> binder;
        binder.Bind(&line, &EveryKind::line);
        binder.Bind(&plain, &EveryKind::plain);
        binder.Bind(&check, &EveryKind::checked);
        // Bound to an int, a combo box carries its index.
        binder.Bind(&byIndex, &EveryKind::index);
        // Bound to a QString, a combo box carries its text.
        binder.Bind(&byText, &EveryKind::choice);
        binder.Bind(&spin, &EveryKind::spin);
        binder.Bind(&slider, &EveryKind::slider);

        // Index 2 selects "pair", and the choice "dozen" selects index 1.
        const EveryKind loaded{
            QStringLiteral(" a "), QStringLiteral("b\nc"), true, 2, QStringLiteral("dozen"), 5, 40};
        binder.LoadBindings(loaded);
        QCOMPARE(line.text(), QStringLiteral(" a "));
        QCOMPARE(plain.toPlainText(), QStringLiteral("b\nc"));
        QVERIFY(check.isChecked());
        QCOMPARE(byIndex.currentText(), QStringLiteral("pair"));
        QCOMPARE(byText.currentIndex(), 1);
        QCOMPARE(spin.value(), 5);
        QCOMPARE(slider.value(), 40);

        line.setText(QStringLiteral("x"));
        plain.setPlainText(QStringLiteral("y"));
        check.setChecked(false);
        byIndex.setCurrentIndex(0);
        byText.setCurrentIndex(2);
        spin.setValue(9);
        slider.setValue(60);
        // stored starts as a copy of loaded, so any field the binder failed to write would still
        // show the loaded value.
        EveryKind stored = loaded;
        binder.StoreBindings(stored);
        QCOMPARE(stored, (EveryKind{QStringLiteral("x"), QStringLiteral("y"), false, 0,
                                    QStringLiteral("pair"), 9, 60}));
    }

    // The shared conventions: captions, centred over the owner, help from the
    // button and F1, and a name for every control.
    void followsTheDialogConventions() {
        QStringList opened;
        // The handler records each target it is asked to open instead of launching anything.
        shell::SetShellOpenHandler([&](const QString& target, const QString&) {
            opened << target;
            return 42;
        });
        // The help page is written into the temporary home, where the dialog looks for it.
        test::WriteFileText(m_home->Path(QStringLiteral("help/sample.html")), "<html></html>");
        SampleForm form = StartingForm();
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("&OK"));
            QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text(),
                     QStringLiteral("&Cancel"));
            QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdHelp"))->text(),
                     QStringLiteral(" Help"));

            const QRect owner = m_owner->frameGeometry();
            const QRect own = dialog.frameGeometry();
            // For example, with an owner frame 800 wide at x 120 and a dialog 400 wide, the left
            // edge is 120 + (800 - 400) / 2 = 320.
            QCOMPARE(own.left(), owner.left() + (owner.width() - own.width()) / 2);
            QCOMPARE(own.top(), owner.top() + (owner.height() - own.height()) / 2);

            // The Help button and F1 on a control both open the same page, given in native
            // separators.
            Click(dialog, QStringLiteral("cmdHelp"));
            QTest::keyClick(dialog.findChild<QWidget*>(QStringLiteral("txtName")), Qt::Key_F1);
            const QString page = QDir::toNativeSeparators(m_home->Path(QStringLiteral("help/sample.html")));
            QCOMPARE(opened, (QStringList{page, page}));
            // Opening help leaves the dialog open.
            QVERIFY(dialog.isVisible());

            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
        });
        // Edit returns false because the script never pressed OK.
        QVERIFY(!SampleDialog::Edit(&*m_owner, form));
    }

private:
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    // Held in an optional so each test gets a fresh owner window.
    std::optional<QWidget> m_owner;
};

// QTEST_MAIN supplies main; the .moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_MAIN(FormDialogTest)
#include "FormDialogTest.moc"
