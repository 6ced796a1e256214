/*
 * Tests the category and sub category commands of the main window: add, rename, delete and
 * properties. Before each test, init builds a catalog holding two categories, two sub categories
 * and four products, opens it and shows the window. The commands are called directly on the
 * window. Any dialog they open is answered by a script registered beforehand with OnModalDialog,
 * and Yes/No questions by replies queued on the prompter. Each test then checks the window's
 * lists, its selection state and the document's rows.
 */
#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/CategoryCommands.h"
#include "ui/MainWindow.h"
#include "ui/NameDialogs.h"

#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <optional>

using namespace storemill;
using namespace storemill::test;

// The slots share the fixture members, which are rebuilt in init and destroyed in cleanup around
// each test.
class CategoryDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tea & Coffee (Black: Assam; Green: Bancha, Sencha) and Tools (no sub
    // categories: Kettle).
    void init() {
        // The prompter is created before the window is shown; the tests then read its recorded
        // messages and queue replies on it.
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        m_catalog = m_home->Path(QStringLiteral("store.smc"));
        MakeFixtureCatalog(
            m_catalog, {"INSERT INTO [Categories] ([Category]) VALUES ('Tea & Coffee'), ('Tools')",
                        "INSERT INTO [Sub Categories] ([Category], [Sub Category]) "
                        "VALUES ('Tea & Coffee', 'Green'), ('Tea & Coffee', 'Black')",
                        "INSERT INTO [Products] ([Product Name], [Category], [Sub Category]) "
                        "VALUES ('Bancha', 'Tea & Coffee', 'Green'), ('Sencha', 'Tea & Coffee', 'Green'), "
                        "('Assam', 'Tea & Coffee', 'Black')",
                        "INSERT INTO [Products] ([Product Name], [Category]) VALUES ('Kettle', 'Tools')"});
        m_opened.emplace().Open(m_catalog);
        m_window = ShowMainWindow(m_opened->Document());
    }
    // Teardown runs in reverse: the window, then the catalog it shows, the prompter, and finally
    // the temporary home.
    void cleanup() {
        m_window.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // Form3: OK waits for a name, a duplicate in other letters is refused
    // with the dialog left open, Enter adds the name; the window selects it.
    void addsACategory() {
        // The flag is raised first so the last check can show that adding a category clears it.
        shell::App().newCatalogCreated = true;
        bool ran = false;
        OnModalDialog([&](QDialog& dialog) {
            ran = true;
            QCOMPARE(dialog.objectName(), QStringLiteral("Form3"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Add New Category"));
            QCOMPARE(Text(dialog, "lblPrompt"), QStringLiteral("Enter the new name and press OK.."));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            auto* name = Child<QLineEdit>(dialog, "txtName");
            QCOMPARE(name->text(), QString());
            // Names are capped at 50 characters.
            QCOMPARE(name->maxLength(), 50);
            QVERIFY(!Child(dialog, "cmdOK")->isEnabled());
            SetText(dialog, "txtName", QStringLiteral("   "));
            // Text made only of spaces is dropped from the box, so OK stays disabled.
            QCOMPARE(name->text(), QString());
            QVERIFY(!Child(dialog, "cmdOK")->isEnabled());

            // " TOOLS " is trimmed and matched against Tools regardless of case, so it counts as a
            // duplicate.
            SetText(dialog, "txtName", QStringLiteral(" TOOLS "));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Messages().back().text,
                     QStringLiteral("That category name already exists, please select a unique name."));
            QCOMPARE(dialog.focusWidget(), name);

            SetText(dialog, "txtName", QStringLiteral(" Mother's Day / Gifts "));
            // Return acts as OK here.
            QTest::keyClick(name, Qt::Key_Return);
            QVERIFY(!dialog.isVisible());
        });
        ui::AddCategoryCommand(*m_window);
        QVERIFY(ran);
        // The list comes back sorted: the new name was added last but is listed first.
        QCOMPARE(Entries(*m_window, "lstCategories"),
                 (QStringList{"Mother's Day / Gifts", "Tea & Coffee", "Tools"}));
        QCOMPARE(m_window->State().selectedCategory, QStringLiteral("Mother's Day / Gifts"));
        // Adding the category cleared the flag set at the start of the test.
        QVERIFY(!shell::App().newCatalogCreated);
    }

    // The first sub category of a category without any takes in its items.
    void addsTheFirstSubCategory() {
        // Tools is selected through the window's state flags and Reactivate, because the command
        // acts on the selected category.
        m_window->State().categoryToSelect = QStringLiteral("Tools");
        m_window->State().reloadCategories = true;
        m_window->Reactivate();
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Add New Sub Category"));
            SetText(dialog, "txtName", QStringLiteral("Spares"));
            Click(dialog, "cmdOK");
        });
        ui::AddSubCategoryCommand(*m_window);
        QCOMPARE(Entries(*m_window, "lstSubCategories"), QStringList{"Spares"});
        QCOMPARE(m_window->State().selectedSubCategory, QStringLiteral("Spares"));
        // Kettle, the only item of Tools, moved into Spares and is the selected item.
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Kettle"));
    }

    // frmRename holds the name all selected; a name of another category is
    // refused, a change of letter case is stored as typed and the window
    // keeps its sub category.
    void renamesACategory() {
        bool ran = false;
        OnModalDialog([&](QDialog& dialog) {
            ran = true;
            QCOMPARE(dialog.objectName(), QStringLiteral("frmRename"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename Category"));
            QCOMPARE(Text(dialog, "lblPrompt"), QStringLiteral("Please enter the new name."));
            auto* name = Child<QLineEdit>(dialog, "txtName");
            // The current name opens fully selected, so typing replaces it.
            QCOMPARE(name->selectedText(), QStringLiteral("Tea & Coffee"));

            // "tools" differs from Tools only in case and is still refused, because it names
            // another category.
            SetText(dialog, "txtName", QStringLiteral("tools"));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            const shell::Message& refusal = m_prompter->Messages().back();
            QCOMPARE(refusal.text,
                     QStringLiteral(
                         "That category already exists. Please enter a unique name for this category."));
            QCOMPARE(refusal.title, QStringLiteral("Invalid Name"));
            QCOMPARE(refusal.icon, shell::Icon::Warning);

            // A change that only alters the case of the category's own name is accepted and stored
            // as typed.
            SetText(dialog, "txtName", QStringLiteral("TEA & COFFEE"));
            Click(dialog, "cmdOK");
            QVERIFY(!dialog.isVisible());
        });
        // Index 1 picks Green, as the sub categories are listed Black, Green.
        ClickEntry(*m_window, "lstSubCategories", 1);
        QCOMPARE(m_window->State().selectedSubCategory, QStringLiteral("Green"));
        ui::RenameCategoryCommand(*m_window);
        QVERIFY(ran);
        QCOMPARE(Entries(*m_window, "lstCategories"), (QStringList{"TEA & COFFEE", "Tools"}));
        QCOMPARE(m_window->State().selectedCategory, QStringLiteral("TEA & COFFEE"));
        QCOMPARE(m_window->State().selectedSubCategory, QStringLiteral("Green"));
        // Bancha, the first item of Green, stays the selected item after the rename.
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha"));
    }

    // A name with a double quote is refused; the renamed sub category keeps
    // its items and the window its item.
    void renamesASubCategory() {
        // The command renames the selected sub category, which is Black, the first one listed.
        OnModalDialog([this](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename Sub Category"));
            SetText(dialog, "txtName", QStringLiteral("\"Black\""));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Messages().back().title, QStringLiteral("Illegal Characters"));
            // A slash is allowed, unlike the double quote refused above.
            SetText(dialog, "txtName", QStringLiteral("Black/Assam"));
            Click(dialog, "cmdOK");
        });
        ui::RenameSubCategoryCommand(*m_window);
        // After the rename the list re-sorts, with Black/Assam before Green.
        QCOMPARE(Entries(*m_window, "lstSubCategories"), (QStringList{"Black/Assam", "Green"}));
        QCOMPARE(m_window->State().selectedSubCategory, QStringLiteral("Black/Assam"));
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Assam"));
        // Assam is now filed under the new name.
        QCOMPARE(m_opened->Document()
                     .ItemsOf(QStringLiteral("Tea & Coffee"), QStringLiteral("Black/Assam"))
                     .size(),
                 1u);
    }

    // No keeps the category; Yes deletes it with all it holds.
    void deletesACategoryOnlyWhenConfirmed() {
        // A reply of No is queued first; the question is still recorded, so its wording can be
        // checked.
        m_prompter->QueueAnswer(shell::Answer::No);
        ui::DeleteCategoryCommand(*m_window);
        const shell::Message& question = m_prompter->Messages().back();
        QCOMPARE(question.text,
                 QStringLiteral("You are about to permanently delete this category and all items in "
                                "it.  This operation can not be undone. Are you sure you want to do "
                                "this?"));
        QCOMPARE(question.title, QStringLiteral("Delete Category?"));
        QCOMPARE(question.buttons, shell::Buttons::YesNo);
        QCOMPARE(question.icon, shell::Icon::Stop);
        // No is the default answer.
        QCOMPARE(question.defaultAnswer, std::optional<shell::Answer>(shell::Answer::No));
        QCOMPARE(Entries(*m_window, "lstCategories"), (QStringList{"Tea & Coffee", "Tools"}));

        m_prompter->QueueAnswer(shell::Answer::Yes);
        ui::DeleteCategoryCommand(*m_window);
        // After the deletion the remaining category, Tools, is selected, along with its Kettle.
        QCOMPARE(Entries(*m_window, "lstCategories"), QStringList{"Tools"});
        QCOMPARE(m_window->State().selectedCategory, QStringLiteral("Tools"));
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Kettle"));
        // An empty sub category argument asks for all the items of the category; none are left.
        QVERIFY(m_opened->Document().ItemsOf(QStringLiteral("Tea & Coffee"), QString()).empty());
    }

    void deletesASubCategoryWithItsItems() {
        m_prompter->QueueAnswer(shell::Answer::Yes);
        // The selected sub category is Black, so Black and its Assam go.
        ui::DeleteSubCategoryCommand(*m_window);
        QCOMPARE(m_prompter->Messages().back().title, QStringLiteral("Delete Sub Category?"));
        QCOMPARE(
            m_prompter->Messages().back().text,
            QStringLiteral("You are about to permanently delete this sub category and all items in it.  This "
                           "operation can not be undone. Are you sure you want to do this?"));
        QCOMPARE(Entries(*m_window, "lstSubCategories"), QStringList{"Green"});
        QCOMPARE(m_window->State().selectedItemName, QStringLiteral("Bancha"));
        // Bancha and Sencha, both in Green, remain in the category.
        QCOMPARE(m_opened->Document().ItemsOf(QStringLiteral("Tea & Coffee"), QString()).size(), 2u);
    }

    // CatProperties: the disable box greys out the texts and the New box;
    // Cancel writes nothing, OK writes the trimmed texts and the flags.
    void editsCategoryProperties() {
        // This first session ends with Cancel, so the typed description must not be stored.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("CatProperties"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Tea & Coffee"));
            // The group title doubles the ampersand so that it shows as one; the window title uses
            // the plain name.
            QCOMPARE(Child<QGroupBox>(dialog, "fraProperties")->title(),
                     QStringLiteral(" Properties: Tea && Coffee "));
            QCOMPARE(Child<QCheckBox>(dialog, "chkDisabled")->text(),
                     QStringLiteral("Temporily disable this category and all associated subcategories."));
            QCOMPARE(Child<QPushButton>(dialog, "cmdHelp")->text(), QStringLiteral(" Help"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            SetText(dialog, "txtDescription", QStringLiteral("Not written"));
            Click(dialog, "cmdCancel");
        });
        ui::CategoryPropertiesCommand(*m_window);
        // at(0) is Tea & Coffee, the first category in the list.
        QCOMPARE(m_opened->Document().Categories().at(0).description, QString());

        OnModalDialog([](QDialog& dialog) {
            auto* disable = Child<QCheckBox>(dialog, "chkDisabled");
            disable->setChecked(true);
            // QVERIFY2 reports the name of whichever control fails the check.
            for (const char* name :
                 {"txtDescription", "lblDescription", "txtWelcome", "lblWelcome", "chkLabelAsNew"})
                QVERIFY2(!Child(dialog, name)->isEnabled(), name);
            disable->setChecked(false);
            QVERIFY(Child(dialog, "txtWelcome")->isEnabled());
            SetText(dialog, "txtDescription", QStringLiteral("  Leaves & \"beans\"  "));
            SetText(dialog, "txtWelcome", QStringLiteral(" Welcome! "));
            Child<QCheckBox>(dialog, "chkLabelAsNew")->setChecked(true);
            // The disable box is checked last, so the texts are greyed when OK is pressed; their
            // values are still written.
            disable->setChecked(true);
            Click(dialog, "cmdOK");
        });
        ui::CategoryPropertiesCommand(*m_window);
        const store::CategoryRow tea = m_opened->Document().Categories().at(0);
        // The description is trimmed but keeps its quotes and ampersand.
        QCOMPARE(tea.description, QStringLiteral("Leaves & \"beans\""));
        // The welcome text is optional and is stored trimmed.
        QCOMPARE(tea.welcome, std::optional<QString>(QStringLiteral("Welcome!")));
        QVERIFY(tea.disabled);
        QVERIFY(tea.labelAsNew);
        QCOMPARE(m_window->State().selectedCategory, QStringLiteral("Tea & Coffee"));

        // A disabled one opens greyed out.
        OnModalDialog([](QDialog& dialog) {
            QVERIFY(Child<QCheckBox>(dialog, "chkDisabled")->isChecked());
            QVERIFY(!Child(dialog, "txtDescription")->isEnabled());
            QCOMPARE(Text(dialog, "txtDescription"), QStringLiteral("Leaves & \"beans\""));
        });
        ui::CategoryPropertiesCommand(*m_window);
    }

    void editsSubCategoryProperties() {
        // The selected sub category is Black, whose name the dialog uses as its title.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Black"));
            QCOMPARE(Child<QCheckBox>(dialog, "chkDisabled")->text(),
                     QStringLiteral("Temporily disable this sub category."));
            QCOMPARE(Child<QCheckBox>(dialog, "chkLabelAsNew")->text(),
                     QStringLiteral("Label this sub category as 'New'."));
            SetText(dialog, "txtDescription", QStringLiteral("Unfermented."));
            Click(dialog, "cmdOK");
        });
        ui::SubCategoryPropertiesCommand(*m_window);
        // at(0) is Black, the first sub category of Tea & Coffee.
        QCOMPARE(m_opened->Document().SubCategoriesOf(QStringLiteral("Tea & Coffee")).at(0).description,
                 QStringLiteral("Unfermented."));
        QCOMPARE(m_window->State().selectedSubCategory, QStringLiteral("Black"));
    }

private:
    // These are held in optionals so each test gets a fresh home, prompter and catalog.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    std::optional<OpenedCatalog> m_opened;
    std::unique_ptr<ui::MainWindow> m_window;
    QString m_catalog;
};

// QTEST_MAIN supplies main; the .moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_MAIN(CategoryDialogsTest)
#include "CategoryDialogsTest.moc"
