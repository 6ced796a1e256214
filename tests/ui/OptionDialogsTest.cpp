/*
 * Exercises the item-option and global-option dialogs through the main window against a small
 * fixture catalog. init builds a fresh temporary home, a scripted prompter and a catalog file,
 * opens it and shows the main window, and cleanup destroys them again. Each test first registers a
 * handler with OnModalDialog and then calls the ui command that opens the dialog. The handler
 * checks and fills the dialog while it is still open. Prompter answers are queued before the
 * action that asks for them, and the recorded prompter messages are read afterwards to see which
 * warnings were shown.
 */
#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/MainWindow.h"
#include "ui/OptionCommands.h"

#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// Collects the combo's item texts in index order; an empty combo gives an empty list, which
// QCOMPARE can check directly.
QStringList Entries(const QComboBox& combo) {
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries << combo.itemText(i);
    return entries;
}

// Same as the combo overload, for a list widget; item(i) is only called for rows below count(), so
// it is never null here.
QStringList Entries(const QListWidget& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list.item(i)->text();
    return entries;
}

// Finds a descendant by object name and aborts the whole run with qFatal when it is missing, so a
// renamed control fails loudly instead of being dereferenced as null; T defaults to QWidget for
// checks that only need enabled or visible state.
template <typename T = QWidget> T* Child(const QWidget& root, const QString& name) {
    T* child = root.findChild<T*>(name);
    if (!child)
        qFatal("no control %s", qPrintable(name));
    return child;
}

} // namespace

class OptionDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Wear with one item, Shirt (counter 1), offering Size; the catalog also
    // knows Colour and Finish.
    void init() {
        // Every helper is built anew for each test, so catalog rows, prompter answers and messages
        // never carry over from one test to the next.
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        m_catalog = m_home->Path(QStringLiteral("shop.smc"));
        // Product ID 1 is Shirt, which is why Item(1) and OptionsOfItem(1) are used below; Size
        // has S at 0 and L at 2.5, shown later as "S | 0.00" and "L ($2.50)", while Colour and
        // Finish exist but are not used by the item.
        MakeFixtureCatalog(
            m_catalog,
            {"INSERT INTO [Categories] ([Category]) VALUES ('Wear')",
             "INSERT INTO [Products] ([Product Name], [Category], [Price], [changed]) "
             "VALUES ('Shirt', 'Wear', 20, 0)",
             "INSERT INTO [Options - Available] ([Option]) VALUES ('Size'), ('Colour'), ('Finish')",
             "INSERT INTO [Options - Product] ([Product ID], [Option], [Option Value], "
             "[Price Difference]) VALUES (1, 'Size', 'S', 0), (1, 'Size', 'L', 2.5)"});
        m_opened.emplace().Open(m_catalog);
        m_window = ShowMainWindow(m_opened->Document());
    }
    // Resets run in reverse order of creation: the window goes before the document it shows, and
    // the document before the home directory that holds its file.
    void cleanup() {
        m_window.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    void editsTheValuesOfAnItemsOption() {
        // Option rows on the main window are indexed from 0, so the item's only option sits in
        // lblOption0.
        QCOMPARE(Text(*m_window, "lblOption0"), QStringLiteral("Size:"));
        bool shown = false;
        OnModalDialog([&](QDialog& dialog) {
            shown = true;
            QCOMPARE(dialog.objectName(), QStringLiteral("frmEditOptions"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Item Options"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            QCOMPARE(Entries(*Child<QComboBox>(dialog, "cboOptionName")), QStringList{"Size"});
            // Each value is one line of the form name, " | ", then the price difference with two
            // decimals.
            QCOMPARE(Text(dialog, "txtValues"), QStringLiteral("S | 0.00\nL | 2.50\n"));
            // Text that is only whitespace counts as empty and disables OK.
            SetText(dialog, "txtValues", QStringLiteral("   "));
            QVERIFY(!Child(dialog, "cmdOK")->isEnabled());
            // The lines cover a value with no price (listed without a suffix), a plain 2.50, a
            // grouped "1,000" read as 1000 and shown as "$1,000.00", and a negative -3 shown as
            // "(-$3.00)".
            SetText(dialog, "txtValues", QStringLiteral("Small\nLarge | 2.50\nXL | 1,000\nUsed | -3\n"));
            Click(dialog, "cmdOK");
        });
        // The dialog only opens inside this call, so `shown` proves the handler really ran.
        ui::EditItemOptionCommand(*m_window, 0);
        QVERIFY(shown);
        QCOMPARE(Entries(*Child<QComboBox>(*m_window, "cboOption0")),
                 (QStringList{"Small", "Large ($2.50)", "XL ($1,000.00)", "Used (-$3.00)"}));
        // An empty message list means every line was accepted without a warning.
        QVERIFY(m_prompter->Messages().empty());
        // The item is saved as changed when it is left.
        m_window->SaveCurrentItem();
        // The fixture inserted changed = 0, so a true value here can only come from the option
        // edit.
        QVERIFY(m_opened->Document().Item(1)->changed);
    }

    // A refused line keeps the dialog open and writes nothing.
    void refusesABlankLineNamingIt() {
        OnModalDialog([&](QDialog& dialog) {
            SetText(dialog, "txtValues", QStringLiteral("Small\n\nLarge | 2"));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Titles(), QStringList{"Illegal Characters"});
            QCOMPARE(m_prompter->Messages().at(0).text,
                     QStringLiteral(
                         "Every option entered must contain a valid name, please enter a valid name for "
                         "option value in line 2."));
            // Cancel closes the dialog; the unchanged main-window combo below proves the refused
            // text never reached the item.
            Click(dialog, "cmdCancel");
        });
        ui::EditItemOptionCommand(*m_window, 0);
        QCOMPARE(Entries(*Child<QComboBox>(*m_window, "cboOption0")), (QStringList{"S", "L ($2.50)"}));
    }

    void addsAnOptionTheItemDoesNotUseYet() {
        OnModalDialog([&](QDialog& dialog) {
            // Size is left out because the item already uses it; only the options it lacks are
            // offered.
            QCOMPARE(Entries(*Child<QComboBox>(dialog, "cboOptionName")), (QStringList{"Colour", "Finish"}));
            QCOMPARE(Text(dialog, "txtValues"), QString());
            QVERIFY(!Child(dialog, "cmdOK")->isEnabled());
            SetText(dialog, "cboOptionName", QStringLiteral("Finish"));
            SetText(dialog, "txtValues", QStringLiteral("Matt\nGloss | 1.5"));
            Click(dialog, "cmdOK");
        });
        ui::AddItemOptionCommand(*m_window);
        // After the add, the new Finish row takes index 0 and Size moves down to index 1.
        QCOMPARE(Text(*m_window, "lblOption0"), QStringLiteral("Finish:"));
        QCOMPARE(Entries(*Child<QComboBox>(*m_window, "cboOption0")), (QStringList{"Matt", "Gloss ($1.50)"}));
        QCOMPARE(Text(*m_window, "lblOption1"), QStringLiteral("Size:"));
    }

    void deletesAnItemsOptionOnlyOnceConfirmed() {
        // The queued No answers the confirmation, so the option must still be shown afterwards.
        m_prompter->QueueAnswer(shell::Answer::No);
        ui::DeleteItemOptionCommand(*m_window, 0);
        QCOMPARE(Text(*m_window, "lblOption0"), QStringLiteral("Size:"));
        // The confirmation is the first recorded message, and its default answer is No, so just
        // pressing Enter keeps the option.
        const shell::Message& question = m_prompter->Messages().at(0);
        QCOMPARE(question.text,
                 QStringLiteral("You are about to delete this option for this item. Are you sure you "
                                "want to do this?"));
        QCOMPARE(question.title, QStringLiteral("Delete Option?"));
        QCOMPARE(question.icon, shell::Icon::Stop);
        QCOMPARE(question.buttons, shell::Buttons::YesNo);
        QVERIFY(question.defaultAnswer == shell::Answer::No);

        // With Yes, row 0 empties and its edit button is disabled because no option is left; the
        // document confirms the rows are gone.
        m_prompter->QueueAnswer(shell::Answer::Yes);
        ui::DeleteItemOptionCommand(*m_window, 0);
        QCOMPARE(Text(*m_window, "lblOption0"), QString());
        QVERIFY(!Child(*m_window, "cmdEditOption0")->isEnabled());
        QVERIFY(m_opened->Document().OptionsOfItem(1).empty());
    }

    // Rename carries the item's values along; a taken name is refused; delete
    // takes the values with it.
    void maintainsTheGlobalOptions() {
        bool shown = false;
        OnModalDialog([&](QDialog& dialog) {
            shown = true;
            QCOMPARE(dialog.objectName(), QStringLiteral("frmProductOptions"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Product Options"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            auto* list = Child<QListWidget>(dialog, "lstOptions");
            // The list is alphabetical rather than in insertion order, since Size was inserted
            // first.
            QCOMPARE(Entries(*list), (QStringList{"Colour", "Finish", "Size"}));
            QCOMPARE(Child<QPushButton>(dialog, "cmdDone")->text(), QStringLiteral("&Done"));

            // Row 2 is Size. The nested handler is registered before cmdRename is clicked, and the
            // non-ASCII name checks that such text survives the round trip.
            list->setCurrentRow(2);
            OnModalDialog([](QDialog& rename) {
                QCOMPARE(rename.windowTitle(), QStringLiteral("Rename Option"));
                SetText(rename, "txtName", QStringLiteral("Größe"));
                Click(rename, "cmdOK");
            });
            Click(dialog, "cmdRename");
            QCOMPARE(Entries(*list), (QStringList{"Colour", "Finish", "Größe"}));
            // The selection follows the renamed entry to its new place.
            QCOMPARE(list->currentItem()->text(), QStringLiteral("Größe"));

            OnModalDialog([&](QDialog& add) {
                QCOMPARE(add.windowTitle(), QStringLiteral("Add New Option"));
                // "COLOUR" differs from Colour only in case and is still refused, so the duplicate
                // check ignores case.
                SetText(add, "txtName", QStringLiteral("COLOUR"));
                Click(add, "cmdOK");
                QVERIFY(add.isVisible());
                QCOMPARE(m_prompter->Titles(), QStringList{"Option Already Exits!"});
                Click(add, "cmdCancel");
            });
            Click(dialog, "cmdAdd");
            // The count stays at 3, so the refused name added nothing.
            QCOMPARE(list->count(), 3);

            // Row 0 is Colour; the queued Yes answers the delete confirmation.
            list->setCurrentRow(0);
            m_prompter->QueueAnswer(shell::Answer::Yes);
            Click(dialog, "cmdDelete");
            QCOMPARE(Entries(*list), (QStringList{"Finish", "Größe"}));
            Click(dialog, "cmdDone");
        });
        ui::MaintainGlobalOptionsCommand(*m_window);
        QVERIFY(shown);
        // The item's option row now carries the new name, so a rename reaches the item's own
        // values.
        QCOMPARE(Text(*m_window, "lblOption0"), QStringLiteral("Größe:"));
        // The delete confirmation is the last message recorded during the session.
        QCOMPARE(m_prompter->Messages().back().title, QStringLiteral("Delete Option?"));
    }

private:
    // Holding the helpers in optionals lets init build them and cleanup destroy them once per
    // test, instead of once per test object.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<OpenedCatalog> m_opened;
    std::unique_ptr<ui::MainWindow> m_window;
    QString m_catalog;
};

QTEST_MAIN(OptionDialogsTest)
#include "OptionDialogsTest.moc"
