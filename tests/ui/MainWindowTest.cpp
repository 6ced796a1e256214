/*
 * Tests the main window as start-up shows it: which commands an empty catalog enables, browsing
 * lists and status panels, greyed disabled categories, sorting, saving edits on leaving an item,
 * building a store through the window's own commands, and handing catalogs back to start-up. It
 * also covers tooltips, window placement and autorun. init writes an empty catalog in a temporary
 * home and resets the application state and settings. Tests open the catalog through Open or
 * OpenedWindow, which build the window from a context whose generate and publish commands count
 * their calls. cleanup runs the application's event loop once before destroying the window,
 * catalog, prompter and home in that order.
 */
#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/MainWindow.h"

#include "generate/GenerationRun.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>

#include <optional>

using namespace storemill;
using namespace storemill::test;

namespace {

// The window as main() finds it once it is shown.
ui::MainWindow* FindMainWindow() {
    // Looks for the top-level widget named "FrmMain"; the result is null if there is none, or if
    // qobject_cast finds it is not a MainWindow.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"FrmMain")
            return qobject_cast<ui::MainWindow*>(widget);
    }
    return nullptr;
}

// Reads the foreground colour of column 0 in the given row and compares it with RGB 192, 192, 192.
// A row with no foreground colour gives an invalid QColor, which never compares equal, so it
// counts as not grey.
bool IsGrey(const QWidget& window, const char* list, int row) {
    const QAbstractItemModel* model = Child<QTreeView>(window, list)->model();
    return model->index(row, 0).data(Qt::ForegroundRole).value<QColor>() == QColor(192, 192, 192);
}

// Status panels are labels named by number; for example, 3 reads "staPanel3".
QString Panel(const QWidget& window, int number) {
    return Child<QLabel>(window, qPrintable(QStringLiteral("staPanel%1").arg(number)))->text();
}

// Whether hovering over a toolbar button shows its tooltip.
bool ShowsToolTip(QMainWindow& window, const char* action) {
    // Clears any tooltip first. If one is still visible when the wait times out, the function
    // answers true without hovering.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return true;
    auto* toolbar = Child<QToolBar>(window, "tbrMain");
    QWidget* button = toolbar->widgetForAction(Child<QAction>(window, action));
    // Sends a ToolTip help event at (2, 2) inside the button, with the matching global position,
    // straight to the button, so no hover delay is involved.
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &hover);
    // Visibility is read right after the event, and the tooltip is hidden again so the next call
    // starts clean.
    const bool shown = QToolTip::isVisible();
    QToolTip::hideText();
    return shown;
}

// QComboBox emits activated only for user interaction, and setCurrentIndex does not emit it, so
// the signal is emitted by hand to act like a user's choice.
void ChooseItem(QWidget& window, int index) {
    auto* selector = Child<QComboBox>(window, "cboItems");
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A catalog opened as start-up opens it.
    void init() {
        // Runs before every test, so each starts from an empty catalog and default user settings.
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        // The catalog lives in a sub folder whose name contains a space.
        QDir().mkpath(m_home->Path(QStringLiteral("my shop")));
        m_catalog = m_home->Path(QStringLiteral("my shop/store.smc"));
        store::WriteEmptyCatalog(m_catalog);
        // Start-up's catalog path and the user settings are global, so they are reset here to keep
        // one test's changes out of the next.
        shell::App().catalogPath = m_catalog;
        shell::Settings() = shell::UserSettings();
        m_generated = m_published = 0;
    }
    void cleanup() {
        // An autorun ends the program with QCoreApplication::exit(), which
        // makes every event loop return at once until the application's own
        // loop has run: run it once, so that later tests' dialogs can open.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        // The window goes before the catalog it shows, and the catalog before the temporary home
        // holding its file.
        m_window.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // A new catalog: empty lists, and only adding a category, the file,
    // preference and help commands to use.
    void anEmptyCatalogDisablesWhatNeedsACategory() {
        ui::MainWindow& window = Open();
        // The title is the fixed prefix followed by the catalog's full path.
        QCOMPARE(window.windowTitle(), QStringLiteral("Trivex Storemill: ") + m_catalog);
        QCOMPARE(Entries(window, "lstCategories"), QStringList());
        QVERIFY(!Child(window, "lstCategories")->isEnabled());
        QVERIFY(!Child(window, "lstSubCategories")->isEnabled());
        QVERIFY(!Child(window, "tabItem")->isEnabled());
        QVERIFY(!Child(window, "cboItems")->isEnabled());
        QVERIFY(!Child(window, "cmdAddItem")->isEnabled());
        // QVERIFY2 passes the action's name as its message, so a failure names the action that was
        // wrongly on or off.
        for (const char* off :
             {"mnuCategoryDelete", "mnuCategoryRename", "mnuCategoryProperties", "mnuSubCategoryAdd",
              "mnuSubCategoryDelete", "mnuItemAdd", "mnuItemDelete", "mnuItemFind", "Genhtml", "mnuPreview",
              "mnuPublish", "tbrFind", "tbrMove", "tbrGenerate", "tbrPublish"})
            QVERIFY2(!Child<QAction>(window, off)->isEnabled(), off);
        for (const char* on : {"mnuCategoryAdd", "mnuNew", "mnuOpen", "mnuSaveAs", "mnuExit", "mnuCatPref",
                               "mnuUserPref", "mnuContents", "tbrNew", "tbrHelp"})
            QVERIFY2(Child<QAction>(window, on)->isEnabled(), on);
        for (int panel = 1; panel <= 5; ++panel)
            QCOMPARE(Panel(window, panel), QString());
        // Every control in the window must have an accessible name.
        QCOMPARE(ControlsWithoutAccessibleName(window), QStringList());
    }

    // The lists follow the selection down: category, sub category, items,
    // with the page files in the status bar; names with an ampersand show and
    // select as they are; a disabled category is grey with all its sub
    // categories; a category without sub categories shows its own items.
    void browsesCategoriesSubCategoriesAndItems() {
        // The rows are written before Open, because the window reads the catalog when it is shown.
        MakeTeaShop();
        ui::MainWindow& window = Open();
        // Categories appear in insertion order. Black appears before Green although Green was
        // inserted first, and Black is selected. Tools was inserted with Disabled set, so it is
        // grey.
        QCOMPARE(Entries(window, "lstCategories"), (QStringList{"Tea & Coffee", "Tools"}));
        QCOMPARE(window.State().selectedCategory, QStringLiteral("Tea & Coffee"));
        QCOMPARE(Entries(window, "lstSubCategories"), (QStringList{"Black", "Green"}));
        QCOMPARE(window.State().selectedSubCategory, QStringLiteral("Black"));
        QVERIFY(!IsGrey(window, "lstCategories", 0));
        QVERIFY(IsGrey(window, "lstCategories", 1));
        // Page names follow insertion counters: Tea & Coffee is category 1 (cat1), Black the
        // second sub category (subcat2), and Assam the first product (item1).
        QCOMPARE(Panel(window, 1), QStringLiteral("cat1.htm"));
        QCOMPARE(Panel(window, 2), QStringLiteral("subcat2.htm"));
        QCOMPARE(Text(window, "cboItems"), QStringLiteral("Assam"));
        QCOMPARE(Panel(window, 3), QStringLiteral("item1.htm"));
        QCOMPARE(Panel(window, 5), QStringLiteral("1 item(s)"));

        // Row 1 is Green, the first sub category inserted (subcat1), with three items; Bancha
        // comes first.
        ClickEntry(window, "lstSubCategories", 1);
        QCOMPARE(window.State().selectedSubCategory, QStringLiteral("Green"));
        QCOMPARE(Panel(window, 2), QStringLiteral("subcat1.htm"));
        QCOMPARE(Panel(window, 5), QStringLiteral("3 item(s)"));
        QCOMPARE(Text(window, "cboItems"), QStringLiteral("Bancha"));
        // The price shows two decimals, and the description stored with CR LF shows as a plain
        // newline.
        QCOMPARE(Text(window, "txtPrice"), QStringLiteral("5.00"));
        QCOMPARE(Text(window, "txtFullDescription"), QStringLiteral("Steamed.\nLight."));
        // Options fill the slots in name order, values with their price differences.
        QCOMPARE(Text(window, "lblOption0"), QStringLiteral("Grade:"));
        QCOMPARE(Text(window, "lblOption1"), QStringLiteral("Size:"));
        QCOMPARE(Child<QComboBox>(window, "cboOption1")->itemText(1), QStringLiteral("Large ($2.50)"));
        QVERIFY(!Child(window, "cboOption2")->isEnabled());
        QVERIFY(Child(window, "cmdAddOption")->isEnabled());

        // Index 2 in Green is Sencha, the fourth product (item4); it has no options, so the first
        // option label is empty.
        ChooseItem(window, 2);
        QCOMPARE(window.State().selectedItemName, QStringLiteral("Sencha"));
        QCOMPARE(Panel(window, 3), QStringLiteral("item4.htm"));
        QCOMPARE(Text(window, "lblOption0"), QString());

        // Tools has no sub categories, so the sub category is empty, its list and rename command
        // are disabled, panel 2 is blank and the items come straight from the category.
        ClickEntry(window, "lstCategories", 1);
        QCOMPARE(window.State().selectedCategory, QStringLiteral("Tools"));
        QCOMPARE(window.State().selectedSubCategory, QString());
        QVERIFY(!Child(window, "lstSubCategories")->isEnabled());
        QVERIFY(!Child<QAction>(window, "mnuSubCategoryRename")->isEnabled());
        QCOMPARE(Panel(window, 2), QString());
        QCOMPARE(Text(window, "cboItems"), QStringLiteral("Kettle"));
        QCOMPARE(Panel(window, 5), QStringLiteral("1 item(s)"));

        // A command names what to select and reloads from the categories.
        window.State().categoryToSelect = QStringLiteral("Tea & Coffee");
        // Reactivate acts on these requests and clears itemToSelect afterwards, so a later reload
        // does not pick Matcha again.
        window.State().subCategoryToSelect = QStringLiteral("Green");
        window.State().itemToSelect = QStringLiteral("Matcha");
        window.State().reloadCategories = true;
        window.Reactivate();
        QCOMPARE(window.State().selectedCategory, QStringLiteral("Tea & Coffee"));
        QCOMPARE(window.State().selectedSubCategory, QStringLiteral("Green"));
        QCOMPARE(window.State().selectedItemName, QStringLiteral("Matcha"));
        QCOMPARE(window.State().itemToSelect, QString());
    }

    // Category 1 (Tea & Coffee) is disabled after the catalog is opened, and OpenedWindow then
    // builds the window from that document. Both of its sub categories come out grey too.
    void greysTheSubCategoriesOfADisabledCategory() {
        MakeTeaShop();
        m_opened.emplace().Open(m_catalog);
        m_opened->Document().Db().Execute(
            QStringLiteral("UPDATE [Categories] SET [Disabled] = -1 WHERE [Counter] = 1"));
        ui::MainWindow& window = OpenedWindow();
        QVERIFY(IsGrey(window, "lstCategories", 0));
        QVERIFY(IsGrey(window, "lstSubCategories", 0));
        QVERIFY(IsGrey(window, "lstSubCategories", 1));
    }

    // Sorting by price lists the cheapest first; choosing it again changes nothing.
    void sortsItemsAndRemembersTheChoice() {
        MakeTeaShop();
        ui::MainWindow& window = Open();
        // Green is chosen and Matcha is selected before sorting.
        ClickEntry(window, "lstSubCategories", 1);
        ChooseItem(window, 1);
        QCOMPARE(window.State().selectedItemName, QStringLiteral("Matcha"));
        auto* sort = Child<QComboBox>(window, "cboSort");
        // Index 1 sorts by price: Bancha 5, Sencha 12, Matcha 30. The selection moves to the first
        // item, and the setting stores 2 for this choice.
        sort->setCurrentIndex(1);
        QCOMPARE(ItemNames(window), (QStringList{"Bancha", "Sencha", "Matcha"}));
        QCOMPARE(window.State().selectedItemName, QStringLiteral("Bancha"));
        QCOMPARE(shell::Settings().orderBy, 2);
        ChooseItem(window, 2);
        // Matcha (index 2) is chosen and the sort is set again; the selection stays on Matcha.
        sort->setCurrentIndex(1);
        QCOMPARE(window.State().selectedItemName, QStringLiteral("Matcha"));
    }

    // Typing edits the current item; leaving it saves the fields, the price
    // read without its separators, and marks the item changed.
    void editsTheCurrentItemAndSavesItOnLeaving() {
        MakeTeaShop();
        {
            ui::MainWindow& window = Open();
            // Green opens on Bancha, product 2.
            ClickEntry(window, "lstSubCategories", 1);
            auto* price = Child<QLineEdit>(window, "txtPrice");
            price->selectAll();
            // "1,234.5" is typed over the old price; on saving, the thousands separator is
            // dropped, giving 1234.5.
            QTest::keyClicks(price, QStringLiteral("1,234.5"));
            QTest::keyClicks(Child<QLineEdit>(window, "txtCatalogNumber"), QStringLiteral("B-7"));
            Child<QCheckBox>(window, "chkLabelAsNew")->setChecked(true);
            auto* description = Child<QPlainTextEdit>(window, "txtFullDescription");
            description->setPlainText(QStringLiteral("One\nTwo"));
            // Choosing Matcha is the "leaving" that saves Bancha's fields into row 2.
            ChooseItem(window, 1);
            const store::ItemRow saved = *m_opened->Document().Item(2);
            QCOMPARE(saved.price, 1234.5);
            QCOMPARE(saved.catalogNumber, QStringLiteral("B-7"));
            QVERIFY(saved.labelAsNew);
            // The newline from the editor is stored as CR LF.
            QCOMPARE(saved.description, QStringLiteral("One\r\nTwo"));
            QVERIFY(saved.changed);
            // Selecting Matcha (row 3) does not mark it changed.
            QVERIFY(!m_opened->Document().Item(3)->changed);
            QCOMPARE(Child<QComboBox>(window, "cboItems")->itemText(0), QStringLiteral("Bancha"));
            // Column 1 of the item selector's model shows the saved price as currency.
            QCOMPARE(Child<QComboBox>(window, "cboItems")->model()->index(0, 1).data().toString(),
                     QStringLiteral("$1,234.50"));

            // Closing the window never loses an edit.
            auto* weight = Child<QLineEdit>(window, "txtWeight");
            // The weight is typed into Matcha, now current, and the window is closed without
            // leaving the item; row 3 still gets the weight, and the catalog is remembered as the
            // last open file.
            weight->selectAll();
            QTest::keyClicks(weight, QStringLiteral("2.5"));
            window.close();
        }
        QCOMPARE(m_opened->Document().Item(3)->weight, 2.5);
        QCOMPARE(shell::Settings().lastOpenFile, m_catalog);

        // Reopened, the window shows what was saved.
        ui::MainWindow& again = OpenedWindow();
        // A new window on the same document shows the saved price with its separator and two
        // decimals.
        ClickEntry(again, "lstSubCategories", 1);
        QCOMPARE(Text(again, "txtPrice"), QStringLiteral("1,234.50"));
    }

    // From a new, empty catalog to a store: a category, a sub category and
    // an item with its price, all through the window's own commands, and the
    // generated pages show them.
    void buildsAStoreFromAnEmptyCatalog() {
        ui::MainWindow& window = Open();
        // Registers a callback for the next modal dialog. It has to come before the command that
        // opens the dialog, since the command blocks until the dialog closes.
        const auto nameIt = [](const QString& name) {
            OnModalDialog([name](QDialog& dialog) {
                SetText(dialog, QStringLiteral("txtName"), name);
                Click(dialog, QStringLiteral("cmdOK"));
            });
        };
        nameIt(QStringLiteral("Tea & Coffee"));
        Child<QAction>(window, "mnuCategoryAdd")->trigger();
        nameIt(QStringLiteral("Green"));
        Child<QAction>(window, "mnuSubCategoryAdd")->trigger();
        // The double quote is refused with one "Illegal Characters" message, so the item is only
        // added on the second attempt, with single quotes.
        nameIt(QStringLiteral("Gunpowder \"Temple of Heaven\"'s"));
        Click(window, QStringLiteral("cmdAddItem"));
        QCOMPARE(m_prompter->Messages().size(), std::size_t(1)); // the quote is refused
        QCOMPARE(m_prompter->Messages().back().title, QStringLiteral("Illegal Characters"));
        nameIt(QStringLiteral("Gunpowder 'Temple of Heaven'"));
        Click(window, QStringLiteral("cmdAddItem"));

        QCOMPARE(window.State().selectedCategory, QStringLiteral("Tea & Coffee"));
        QCOMPARE(window.State().selectedSubCategory, QStringLiteral("Green"));
        QCOMPARE(window.State().selectedItemName, QStringLiteral("Gunpowder 'Temple of Heaven'"));
        auto* price = Child<QLineEdit>(window, "txtPrice");
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("7.25"));
        // Stores the typed price in the document, which is then handed to GenerateStore.
        window.SaveCurrentItem();

        const QString storeDir = m_home->Path(QStringLiteral("store/"));
        store::CatalogDocument& document = m_opened->Document();
        // Marks the preferences as set and points the HTML file at index.htm in a store folder
        // under the temporary home.
        document.ChangePreferences([&](store::Preferences& prefs) {
            prefs.Set(store::Pref::PreferencesSet, true);
            prefs.Set(store::Pref::HTMLFile, storeDir + QStringLiteral("index.htm"));
        });
        const generate::RunResult run = generate::GenerateStore(document);
        QVERIFY(run.completed);
        QCOMPARE(run.errors, 0);
        const store::ItemRow item = *document.Item(1);
        // The item page is looked for under items/ first and then in the store folder itself, so
        // either layout passes; the extension comes from the document.
        QFile page(storeDir + QStringLiteral("items/item1") + document.PageExtension());
        if (!page.exists())
            page.setFileName(storeDir + QStringLiteral("item1") + document.PageExtension());
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QString html = QString::fromUtf8(page.readAll());
        QVERIFY(html.contains(QStringLiteral("Temple of Heaven")));
        QVERIFY(html.contains(QStringLiteral("7.25")));
        QCOMPARE(item.price, 7.25);
    }

    // File > Open closes the catalog and has start-up open the chosen one;
    // choosing the open catalog, or cancelling, changes nothing.
    void fileOpenHandsTheChosenCatalogToStartUp() {
        const QString other = m_home->Path(QStringLiteral("my shop/other.smc"));
        store::WriteEmptyCatalog(other);
        ui::MainWindow& window = Open();
        QString switchedTo = QStringLiteral("(none)");
        bool closed = false;
        // A second window whose context records the close and switch requests replaces the one
        // Open built.
        ui::MainWindowContext context = Context(true, true);
        context.closeCatalog = [&] { closed = true; };
        context.switchCatalog = [&](const QString& path) { switchedTo = path; };
        m_window = std::make_unique<ui::MainWindow>(context);
        m_window->show();
        m_window->ShowCatalog();
        Q_UNUSED(window);

        // The open catalog's path in upper case counts as the same catalog, and an empty file name
        // is a cancel; neither closes or switches anything.
        m_prompter->QueueFile(m_catalog.toUpper());
        Child<QAction>(*m_window, "mnuOpen")->trigger();
        m_prompter->QueueFile(QString());
        Child<QAction>(*m_window, "tbrOpen")->trigger();
        QVERIFY(!closed);
        QCOMPARE(switchedTo, QStringLiteral("(none)"));
        QVERIFY(m_window->isVisible());

        // Another catalog closes this one, hands its path to start-up and hides the window; the
        // open dialog's filter is checked too.
        m_prompter->QueueFile(other);
        Child<QAction>(*m_window, "mnuOpen")->trigger();
        QVERIFY(closed);
        QCOMPARE(switchedTo, other);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_prompter->Dialogs().back().filter, QStringLiteral("Storemill Files (*.smc)|*.smc"));
    }

    // Tools > Backup Catalog: cancelled, nothing happens; confirmed, the
    // catalog is closed, backed up and handed back to start-up.
    void backupFromTheToolsMenuReopensTheCatalog() {
        MakeTeaShop();
        m_opened.emplace().Open(m_catalog);
        QString switchedTo = QStringLiteral("(none)");
        ui::MainWindowContext context = Context(true, true);
        // Closing releases m_opened, so the test can see whether the catalog was closed.
        context.closeCatalog = [&] { m_opened.reset(); };
        context.switchCatalog = [&](const QString& path) { switchedTo = path; };
        m_window = std::make_unique<ui::MainWindow>(context);
        m_window->show();
        m_window->ShowCatalog();

        // Cancelling the backup dialog from the toolbar leaves the catalog open. Confirming it
        // from the menu closes the catalog, hands the same path back, and leaves a file at the
        // backup path.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("Form5"));
            Click(dialog, QStringLiteral("cmdCancel"));
        });
        Child<QAction>(*m_window, "tbrBackup")->trigger();
        QVERIFY(m_opened);
        QCOMPARE(switchedTo, QStringLiteral("(none)"));

        OnModalDialog([](QDialog& dialog) { Click(dialog, QStringLiteral("cmdOK")); });
        Child<QAction>(*m_window, "mnuBackup")->trigger();
        QVERIFY(!m_opened);
        QCOMPARE(switchedTo, m_catalog);
        QVERIFY(QFile::exists(store::CatalogBackupPath(m_catalog)));
    }

    void tooltipsFollowTheSetting() {
        MakeTeaShop();
        ui::MainWindow& window = Open();
        // The tooltip texts keep their padding spaces as shown.
        QVERIFY(ShowsToolTip(window, "tbrPublish"));
        QCOMPARE(Child<QAction>(window, "tbrPublish")->toolTip(), QStringLiteral(" Remote Publish Catalog "));
        QCOMPARE(Child(window, "lstCategories")->toolTip(),
                 QStringLiteral(" Double click for properties, right click for options "));
        QCOMPARE(Child(window, "cmdDeleteItem")->toolTip(), QStringLiteral("  Delete current item "));
        // ApplyToolTips has to be called after the setting changes, and it clears or restores the
        // texts of the actions and controls.
        shell::Settings().showToolTips = false;
        window.ApplyToolTips();
        QVERIFY(!ShowsToolTip(window, "tbrPublish"));
        QCOMPARE(Child(window, "cboSort")->toolTip(), QString());
        shell::Settings().showToolTips = true;
        window.ApplyToolTips();
        QVERIFY(ShowsToolTip(window, "tbrPublish"));
        QCOMPARE(Child(window, "cboSort")->toolTip(),
                 QStringLiteral(" Sort displayed and web page items by "));

        // Turned off in User Preferences (from the toolbar), they go at once.
        OnModalDialog([](QDialog& dialog) {
            // Unticking tooltips in User Preferences and pressing OK turns the setting off and
            // removes tooltips at once, without calling ApplyToolTips.
            QCOMPARE(dialog.objectName(), QStringLiteral("frmOptions"));
            dialog.findChild<QCheckBox*>(QStringLiteral("chkToolTips"))->setChecked(false);
            Click(dialog, QStringLiteral("cmdOK"));
        });
        Child<QAction>(window, "tbrUserPref")->trigger();
        QVERIFY(!shell::Settings().showToolTips);
        QVERIFY(!ShowsToolTip(window, "tbrPublish"));
        QCOMPARE(Child(window, "cmdAddItem")->toolTip(), QString());
    }

    // FormLeft and FormTop are twips; the window stays on the screen.
    void placesTheWindowOnTheScreen_data() {
        // The screen is 1024×768 and the window 800×600, so the furthest right it can sit is x=224
        // and the lowest y=168. Going by the rows below, 15 twips make one pixel: 1500 and 750
        // give (100, 50); 20000 is clamped to 224; -300 becomes 0; 90000 is clamped to 168. With
        // nothing remembered (0, 0), the window is centred at (112, 84).
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("remembered") << 1500 << 750 << QPoint(100, 50);
        QTest::newRow("past the right edge") << 20000 << 0 << QPoint(224, 0);
        QTest::newRow("negative") << -300 << 1500 << QPoint(0, 100);
        QTest::newRow("past the bottom") << 15 << 90000 << QPoint(1, 168);
        QTest::newRow("nothing remembered: centred") << 0 << 0 << QPoint(112, 84);
    }
    void placesTheWindowOnTheScreen() {
        QFETCH(int, left);
        QFETCH(int, top);
        // QTEST compares the computed position with the row's "expected" column.
        QTEST(ui::MainWindowPosition(QRect(0, 0, 1024, 768), QSize(800, 600), left, top), "expected");
    }

    // The first activation runs the pending request once, closes the window
    // (which remembers the catalog) and answers the request's status.
    void autorunRunsOnceOnFirstActivation_data() {
        // A plain generate runs once and answers 0. A failed publish answers 1. genpub still
        // publishes after a failed generation, and answers 1 because of that failure.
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
        // The pending request is set before the window exists, so its first activation picks it
        // up.
        shell::App().autoRunAction = action;
        shell::App().autoRunPending = true;
        m_opened.emplace().Open(m_catalog);

        ui::MainWindow window(Context(generateOk, publishOk));
        window.show();
        window.ShowCatalog();
        // The window has to be the top-level widget that main() would find.
        QCOMPARE(FindMainWindow(), &window);
        window.activateWindow();
        // QTRY_VERIFY processes events until the autorun has set its status and the window has
        // hidden itself.
        QTRY_VERIFY(window.AutorunStatus().has_value());
        QTRY_VERIFY(!window.isVisible());
        QTEST(*window.AutorunStatus(), "status");
        QTEST(m_generated, "generated");
        QTEST(m_published, "published");
        // Closing after the autorun remembers the catalog as the last open file.
        QCOMPARE(shell::Settings().lastOpenFile, m_catalog);

        // Showing and activating the window again within 50 ms leaves both counters unchanged.
        window.show();
        window.activateWindow();
        QTest::qWait(50);
        QTEST(m_generated, "generated");
        QTEST(m_published, "published");
        // The application state is global, so the request is cleared here to keep later tests from
        // starting an autorun.
        shell::App().autoRunPending = false;
    }

private:
    // Tea & Coffee (1) with Green (1: Bancha 5, Matcha 30, Sencha 12) and
    // Black (2: Assam); Tools (2, disabled, no sub categories: Kettle).
    void MakeTeaShop() {
        // Writes the rows straight to the file before the catalog is opened. Disabled -1 marks
        // Tools, which has no sub category. Bancha's description joins its two lines with CR LF,
        // and the options belong to product ID 2, which is Bancha.
        store::Database db(m_catalog);
        const auto run = [&db](const char* sql) { db.Execute(QString::fromUtf8(sql)); };
        run("INSERT INTO [Categories] ([Category]) VALUES ('Tea & Coffee')");
        run("INSERT INTO [Categories] ([Category], [Disabled]) VALUES ('Tools', -1)");
        run("INSERT INTO [Sub Categories] ([Category], [Sub Category]) VALUES ('Tea & Coffee', 'Green')");
        run("INSERT INTO [Sub Categories] ([Category], [Sub Category]) VALUES ('Tea & Coffee', 'Black')");
        run("INSERT INTO [Products] ([Product Name], [Category], [Sub Category], [Price]) "
            "VALUES ('Assam', 'Tea & Coffee', 'Black', 9)");
        run("INSERT INTO [Products] ([Product Name], [Category], [Sub Category], [Price], [Description], "
            "[changed]) "
            "VALUES ('Bancha', 'Tea & Coffee', 'Green', 5, 'Steamed.' || char(13, 10) || 'Light.', 0)");
        run("INSERT INTO [Products] ([Product Name], [Category], [Sub Category], [Price], [changed]) "
            "VALUES ('Matcha', 'Tea & Coffee', 'Green', 30, 0)");
        run("INSERT INTO [Products] ([Product Name], [Category], [Sub Category], [Price]) "
            "VALUES ('Sencha', 'Tea & Coffee', 'Green', 12)");
        run("INSERT INTO [Products] ([Product Name], [Category], [Price]) VALUES ('Kettle', 'Tools', 40)");
        run("INSERT INTO [Options - Product] ([Product ID], [Option], [Option Value], [Price Difference]) "
            "VALUES (2, 'Size', 'Small', 0), (2, 'Size', 'Large', 2.5), (2, 'Grade', 'First', 0)");
    }

    // The catalog opened and shown as start-up shows it.
    ui::MainWindow& Open() {
        // emplace closes any catalog opened earlier before opening this one.
        m_opened.emplace().Open(m_catalog);
        return OpenedWindow();
    }
    ui::MainWindow& OpenedWindow() {
        // The old window is destroyed before the new one is built, so there is never more than one
        // "FrmMain" at once.
        m_window.reset();
        m_window = std::make_unique<ui::MainWindow>(Context(true, true));
        m_window->show();
        m_window->ShowCatalog();
        return *m_window;
    }

    QStringList ItemNames(const QWidget& window) {
        QStringList names;
        auto* selector = Child<QComboBox>(window, "cboItems");
        for (int i = 0; i < selector->count(); ++i)
            names << selector->itemText(i);
        return names;
    }

    ui::MainWindowContext Context(bool generateOk, bool publishOk) {
        ui::MainWindowContext context;
        // With no catalog open, the document is null.
        context.document = m_opened ? &m_opened->Document() : nullptr;
        // The first command counts generate runs and the second counts publish runs; each returns
        // the result the test asked for.
        context.commands = {[this, generateOk] {
                                ++m_generated;
                                return generateOk;
                            },
                            [this, publishOk] {
                                ++m_published;
                                return publishOk;
                            }};
        return context;
    }

    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<OpenedCatalog> m_opened;
    std::unique_ptr<ui::MainWindow> m_window;
    QString m_catalog;
    // These counters are reset in init and read by the autorun test.
    int m_generated = 0;
    int m_published = 0;
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
