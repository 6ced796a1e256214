/*
 * Drives the main window's item commands (add, delete, rename, move, copy and find) against a
 * small fixture catalog, and checks both the dialogs they open and the selection they leave
 * behind. Before each test, init gives a fresh temporary home and scripted prompter, writes the
 * catalog, opens it and shows a window on Tea > Green > Bancha. A modal command blocks until its
 * dialog closes, so each test registers an OnModalDialog callback before calling the command, and
 * that callback fills in the dialog. The scripted prompter records the titles of the prompts shown
 * and answers them from what a test queued. cleanup releases everything in the reverse order of
 * creation.
 */
#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/ItemCommands.h"
#include "ui/MainWindow.h"

#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// Collects the texts of the list widget named by list, in row order, so they can be compared with
// a whole expected list at once; an empty list gives an empty result.
QStringList ListEntries(const QWidget& dialog, const char* list) {
    QStringList names;
    auto* widget = Child<QListWidget>(dialog, list);
    for (int i = 0; i < widget->count(); ++i)
        names << widget->item(i)->text();
    return names;
}

} // namespace

class ItemDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test, so each one starts from a freshly written catalog with Bancha
    // selected, whatever the previous test did to it.
    void init() {
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        m_catalog = m_home->Path(QStringLiteral("shop.smc"));
        // Tea (Green: Bancha, Matcha, Sencha; Black: Assam) and Tools (Kettle).
        MakeFixtureCatalog(
            m_catalog,
            {"INSERT INTO [Categories] ([Category]) VALUES ('Tea'), ('Tools')",
             "INSERT INTO [Sub Categories] ([Category], [Sub Category]) VALUES ('Tea', 'Green'), "
             "('Tea', 'Black')",
             "INSERT INTO [Products] ([Product Name], [Category], [Sub Category], [Price], [changed]) "
             "VALUES ('Bancha', 'Tea', 'Green', 5, 0), ('Matcha', 'Tea', 'Green', 30, 0), "
             "('Sencha', 'Tea', 'Green', 12, 0), ('Assam', 'Tea', 'Black', 9, 0)",
             "INSERT INTO [Products] ([Product Name], [Category], [Price]) VALUES ('Kettle', 'Tools', 40)"});
        // The window is built from the opened document, so the catalog must be open before
        // ShowMainWindow.
        m_opened.emplace().Open(m_catalog);
        m_window = ShowMainWindow(m_opened->Document());
        // Tea > Green > Bancha.
        m_window->State().subCategoryToSelect = QStringLiteral("Green");
        m_window->State().reloadCategories = true;
        m_window->Reactivate();
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha"));
    }
    // The window goes before the catalog it shows, and the catalog before the temporary home that
    // holds its file.
    void cleanup() {
        m_window.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Form2: a name the place has already is refused with the dialog left
    // open; a new one is added and selected.
    void addsAnItemThroughForm2() {
        // Set only at the end of the callback; if no modal dialog opened, the QVERIFY after the
        // command fails.
        bool checked = false;
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("Form2"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Add New Item"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            QVERIFY(!Child(dialog, "cmdOK")->isEnabled());
            QCOMPARE(Child<QLineEdit>(dialog, "txtName")->maxLength(), 50);
            // A name of spaces only still leaves OK disabled, so blank names count as empty.
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("   "));
            QVERIFY(!Child(dialog, "cmdOK")->isEnabled());
            // " matcha " matches the existing Matcha once trimmed and compared without case. It is
            // refused with "Already exists...", the dialog stays open and focus returns to the
            // name box.
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral(" matcha "));
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Already exists...")});
            QCOMPARE(dialog.focusWidget(), Child(dialog, "txtName"));
            // A double quote is refused as an illegal character, while the single quotes in the
            // next attempt are accepted; the surrounding spaces are trimmed, as the selected name
            // checked after the command shows.
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("Gyokuro \"Pearl\""));
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Titles().last(), QStringLiteral("Illegal Characters"));
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("  Gyokuro 'Pearl'  "));
            // Return in the name box accepts the dialog just as OK does.
            QTest::keyClick(Child(dialog, "txtName"), Qt::Key_Return);
            QVERIFY(!dialog.isVisible());
            checked = true;
        });
        ui::AddItemCommand(*m_window);
        QVERIFY(checked);
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Gyokuro 'Pearl'"));
        QCOMPARE(m_window->State().selectedSubCategory, QStringLiteral("Green"));
        QVERIFY(m_window->CurrentItem()->changed);
    }

    // With No queued, Bancha stays. With Yes, it is deleted and the selection moves to Matcha, the
    // next item in Green. Green drops from three items to two, and the prompter saw the same
    // confirmation title twice.
    void deletesTheCurrentItemOnlyOnYes() {
        m_prompter->QueueAnswer(shell::Answer::No);
        ui::DeleteItemCommand(*m_window);
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha"));
        m_prompter->QueueAnswer(shell::Answer::Yes);
        ui::DeleteItemCommand(*m_window);
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Matcha"));
        QCOMPARE(m_opened->Document().ItemListOf(QStringLiteral("Tea"), QStringLiteral("Green")).size(), 2u);
        QCOMPARE(m_prompter->Titles(), (QStringList{"Delete Item?", "Delete Item?"}));
    }

    // frmRename for an item: another item's name is refused, a new one is
    // stored and selected.
    void renamesTheCurrentItem() {
        // The dialog opens with the current name. "SENCHA" equals Sencha apart from case, so it is
        // refused with "Invalid Name" and the dialog stays open; a name with an apostrophe and
        // accents is then accepted.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename Item"));
            QCOMPARE(Text(dialog, QStringLiteral("txtName")), QStringLiteral("Bancha"));
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("SENCHA"));
            Click(dialog, QStringLiteral("cmdOK"));
            QVERIFY(dialog.isVisible());
            SetText(dialog, QStringLiteral("txtName"), QStringLiteral("Bancha d'été"));
            Click(dialog, QStringLiteral("cmdOK"));
        });
        ui::RenameItemCommand(*m_window);
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Invalid Name")});
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha d'été"));
        QCOMPARE(m_window->CurrentItem()->name, QStringLiteral("Bancha d'été"));
        QVERIFY(m_window->CurrentItem()->changed);
    }

    // frmMove: choosing a category without sub categories disables that list;
    // OK moves the item there and the window follows it.
    void movesTheCurrentItemToAnotherCategory() {
        // Row 1 of the categories is Tools, which has no sub categories, so both the sub category
        // list and its label are disabled. After OK, the window follows Bancha to Tools with an
        // empty sub category, and Tools then holds Kettle and Bancha.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmMove"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Move Item"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            QCOMPARE(ListEntries(dialog, "lstCategories"), (QStringList{"Tea", "Tools"}));
            // In the order they were entered, the current one selected.
            QCOMPARE(ListEntries(dialog, "lstSubCategories"), (QStringList{"Green", "Black"}));
            QCOMPARE(Child<QListWidget>(dialog, "lstSubCategories")->currentItem()->text(),
                     QStringLiteral("Green"));
            // The "move all" box is shown in move mode; copy mode hides it.
            QVERIFY(Child(dialog, "chkMoveAll")->isVisible());
            Child<QListWidget>(dialog, "lstCategories")->setCurrentRow(1);
            QVERIFY(!Child(dialog, "lstSubCategories")->isEnabled());
            QVERIFY(!Child(dialog, "lblSubCategories")->isEnabled());
            Click(dialog, QStringLiteral("cmdOK"));
        });
        ui::MoveItemsCommand(*m_window);
        QCOMPARE(m_window->State().selectedCategory, QStringLiteral("Tools"));
        QCOMPARE(m_window->State().selectedSubCategory, QString());
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha"));
        QCOMPARE(m_opened->Document().ItemListOf(QStringLiteral("Tools"), QString()).size(), 2u);
    }

    // In copy mode the dialog says so and has no "all items" box; a refused
    // name is asked for again, a cancelled one copies nothing.
    void copiesTheCurrentItemUnderANewName() {
        // Reused for both copy attempts. Row 1 of the sub categories is Black, the second one
        // entered.
        const auto chooseBlack = [](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Copy Item"));
            QCOMPARE(Text(dialog, QStringLiteral("lblMove")),
                     QStringLiteral("Copy current item to category..."));
            QVERIFY(!Child(dialog, "chkMoveAll")->isVisible());
            Child<QListWidget>(dialog, "lstSubCategories")->setCurrentRow(1);
            Click(dialog, QStringLiteral("cmdOK"));
        };
        OnModalDialog(chooseBlack);
        // Queued texts answer the name prompts in turn. "Bancha/2" is refused for its slash, and
        // the empty answer then cancels, so Black still holds only Assam.
        m_prompter->QueueText(QStringLiteral("Bancha/2"));
        m_prompter->QueueText(QString());
        ui::CopyItemCommand(*m_window);
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Illegal Characters")});
        QCOMPARE(m_opened->Document().ItemListOf(QStringLiteral("Tea"), QStringLiteral("Black")).size(), 1u);
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha"));

        OnModalDialog(chooseBlack);
        // The name prompt offers "Copy Of Bancha" as its default, and the test accepts that same
        // name.
        m_prompter->QueueText(QStringLiteral("Copy Of Bancha"));
        ui::CopyItemCommand(*m_window);
        QCOMPARE(m_prompter->TextPrompts().back().defaultText, QStringLiteral("Copy Of Bancha"));
        QCOMPARE(m_window->State().selectedSubCategory, QStringLiteral("Black"));
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Copy Of Bancha"));
    }

    // frmSearch stays open beside the window: Find First, then Find Next
    // through the matches, and the message when there are no more.
    void findsItemsOneAfterTheOther() {
        // Search is shown as a non-modal child of the window and the command returns at once, so
        // the test drives the dialog directly instead of through OnModalDialog.
        ui::FindItemCommand(*m_window);
        auto* search = m_window->findChild<QDialog*>(QStringLiteral("frmSearch"));
        QVERIFY(search);
        QVERIFY(search->isVisible());
        QVERIFY(!search->isModal());
        QCOMPARE(search->windowTitle(), QStringLiteral("Search For Item"));
        QCOMPARE(ControlsWithoutAccessibleName(*search), QStringList());
        // Both find buttons stay disabled while the search text is empty.
        QVERIFY(!Child(*search, "cmdFindFirst")->isEnabled());
        QVERIFY(!Child(*search, "cmdFindNext")->isEnabled());

        SetText(*search, QStringLiteral("txtSearch"), QStringLiteral("zz"));
        Click(*search, QStringLiteral("cmdFindFirst"));
        QCOMPARE(m_prompter->Messages().back().text, QStringLiteral("No matching item names were found."));

        // "CHA" matches, regardless of case, Bancha, Matcha and Sencha in Green, in list order.
        // The fourth search finds nothing more and reports it.
        SetText(*search, QStringLiteral("txtSearch"), QStringLiteral("CHA"));
        Click(*search, QStringLiteral("cmdFindFirst"));
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha"));
        Click(*search, QStringLiteral("cmdFindNext"));
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Matcha"));
        Click(*search, QStringLiteral("cmdFindNext"));
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Sencha"));
        Click(*search, QStringLiteral("cmdFindNext"));
        QCOMPARE(m_prompter->Messages().back().text,
                 QStringLiteral("No more matching item names were found."));

        // A match in another category: the window goes there.
        SetText(*search, QStringLiteral("txtSearch"), QStringLiteral("k?tt"));
        // Changing the text disables Find Next until Find First has run again. "k?tt" then finds
        // Kettle in Tools, so "?" matches any single character here.
        QVERIFY(!Child(*search, "cmdFindNext")->isEnabled());
        Click(*search, QStringLiteral("cmdFindFirst"));
        QCOMPARE(m_window->State().selectedCategory, QStringLiteral("Tools"));
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Kettle"));
        // Ticking chkCurrentOnly also disables Find Next.
        Click(*search, QStringLiteral("chkCurrentOnly"));
        QVERIFY(!Child(*search, "cmdFindNext")->isEnabled());
        // QTRY_VERIFY keeps processing events until the dialog is gone, as its removal can come
        // after the click returns.
        Click(*search, QStringLiteral("cmdDone"));
        QTRY_VERIFY(!m_window->findChild<QDialog*>(QStringLiteral("frmSearch")));
    }

private:
    // Held in optionals so that init can build fresh objects and cleanup can destroy them in a
    // fixed order.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<OpenedCatalog> m_opened;
    std::unique_ptr<ui::MainWindow> m_window;
    QString m_catalog;
};

// Creates the QApplication and runs each private slot as a test, with init and cleanup around
// each. The moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(ItemDialogsTest)
#include "ItemDialogsTest.moc"
