/*
 * Checks each page-preference dialog by scripting it while it is modal and then reading what
 * reached the preferences draft. init builds a fresh temporary home and scripted prompter, writes
 * a fixture catalog with chosen preference values, opens it, and wraps a draft of its preferences
 * in a PreferencesSession hosted by a plain widget. Each test registers a script with
 * OnModalDialog and then calls the matching Edit function. That function returns true when OK is
 * accepted and false on Cancel. CancelLeavesTheDraft compares every preference field and both
 * draft flags before and after a cancelled edit.
 */
#include "UiTestSupport.h"
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "ui/AppearancePage.h"
#include "ui/PagePreferenceDialogs.h"

#include "shell/AppState.h"
#include "shell/Paths.h"
#include "store/Preferences.h"
#include "store/TemplateSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>

#include <optional>

using namespace storemill;
using namespace storemill::test;
using store::Pref;

// QtTest runs init and cleanup around every test slot, so each slot gets its own catalog, draft
// and prompter and no test sees another's edits.
class PagePreferenceDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The prompter is created before anything can prompt, so its Titles and Messages hold only
    // what the test itself triggers.
    void init() {
        m_home.emplace();
        m_prompter.emplace();
        m_home->Seed();
        m_catalog = m_home->Path(QStringLiteral("shop.smc"));
        // These values set the starting state the tests rely on. Ordering off keeps the search
        // controls disabled, and thumbnails and resampling off disable the size boxes. The
        // 400-pixel import limit is what a later 300 counts as lowered. Alphabetical sorting on
        // lets unchecking it change the order. appearancePage checks how the label size 7 is
        // shown.
        MakeFixtureCatalog(m_catalog, {"UPDATE [Preferences] SET [Text Label Size] = '7', "
                                       "[Preferences import images max width] = 400, "
                                       "[Preferences import images max height] = 400, "
                                       "[Preferences Sort Cats Alphabetically] = -1, [Order Enabled] = 0, "
                                       "[Preferences display thumbnail] = 0, "
                                       "[Preferences resample item images] = 0"});
        // The draft below is taken from this opened document, so it must be open first. Tests
        // compare against its Prefs for values the dialogs should leave alone.
        m_opened.emplace().Open(m_catalog);
        m_draft.emplace(config::PreferencesDraft::From(m_opened->Document().Prefs()));
        m_host = std::make_unique<QWidget>();
        // cleanup resets the session before the host, draft and document it was built from.
        m_session.emplace(ui::PreferencesSession{m_host.get(), *m_draft, m_opened->Document()});
    }
    void cleanup() {
        // appearancePage installs its own colour chooser. Clearing it here keeps that stub from
        // reaching later tests.
        ui::AppearancePage::SetColorChooser(nullptr);
        m_session.reset();
        m_host.reset();
        m_draft.reset();
        m_opened.reset();
        m_prompter.reset();
        m_home.reset();
    }

    // prefMETA: a double quote in the keywords is refused with the dialog
    // left open; plain words are stored trimmed; Cancel changes nothing.
    void metaTags() {
        // The script runs while the dialog opened by the EditMetaTags call below is up. The Edit
        // call returns only after the script has pressed OK or Cancel.
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), QStringLiteral("prefMETA"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Meta Tag"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // The first OK, with a quoted word in the keywords, must be refused. The dialog stays
            // visible and exactly one prompt title is recorded.
            SetText(dialog, "txtKeywords", QStringLiteral("mugs, \"cups\""));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Illegal Characters")});
            SetText(dialog, "txtKeywords", QStringLiteral(" mugs, cups "));
            // 1200 characters are typed but the box already holds 1000 before OK, so the control
            // itself caps the description.
            SetText(dialog, "txtDescription", QString(1200, u'x'));
            QCOMPARE(Text(dialog, "txtDescription").size(), 1000);
            // Both boxes start checked. Clicking the badge box turns it off while program keywords
            // stay on, as the draft checks below confirm.
            QVERIFY(Child<QCheckBox>(dialog, "chkCreatedByBadge")->isChecked());
            QVERIFY(Child<QCheckBox>(dialog, "chkProgramKeywords")->isChecked());
            Click(dialog, "chkCreatedByBadge");
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditMetaTags(*m_session));
        // The leading and trailing spaces typed in " mugs, cups " are gone in the stored text.
        QCOMPARE(m_draft->Text(Pref::PreferencesMETAKeywords), QStringLiteral("mugs, cups"));
        QVERIFY(!m_draft->Bool(Pref::PreferencesShowCreatedByBadge));
        QVERIFY(m_draft->Bool(Pref::PreferencesAddProgramKeywords));
        QCOMPARE(m_draft->Text(Pref::PreferencesMETADescription).size(), 1000);
        QVERIFY(CancelLeavesTheDraft(ui::EditMetaTags, "txtKeywords"));
    }

    // prefInitialPage: "List" hides the columns and skips their check; the
    // search settings wait for online ordering; a new order asks for a restart.
    void initialPage() {
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Initial Page Preferences"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // Ordering is off in the fixture, so the search settings start disabled.
            QVERIFY(!Child(dialog, "chkSearch")->isEnabled());
            QVERIFY(!Child(dialog, "txtStatement")->isEnabled());
            QVERIFY(!Child(dialog, "chkSubcatNames")->isEnabled());
            QCOMPARE(Text(dialog, "cboFormat"), QStringLiteral("Table"));
            // A column count of 0 is refused while the format is Table. The dialog stays open with
            // focus put back on the columns box.
            SetText(dialog, "txtColumns", QStringLiteral("0"));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.focusWidget(), Child(dialog, "txtColumns"));
            // Index 1 is the List format, as the stored "List" below shows. The columns box is
            // then hidden, and the 0 left in it is accepted and stored unchanged.
            Child<QComboBox>(dialog, "cboFormat")->setCurrentIndex(1);
            QVERIFY(Child(dialog, "txtColumns")->isHidden());
            // The fixture sorts categories alphabetically. Turning that off changes the order,
            // which is what sets restartNeeded.
            Child<QCheckBox>(dialog, "chkSortAlpha")->setChecked(false);
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditInitialPage(*m_session));
        QCOMPARE(m_draft->Text(Pref::PreferencesCategoryDisplayFormat), QStringLiteral("List"));
        QCOMPARE(m_draft->Int(Pref::PreferencesNumberOfColumns), 0);
        QVERIFY(m_draft->restartNeeded);

        // Enabling ordering in the draft alone is enough for the next opening of the dialog to
        // enable the search box.
        m_draft->Set(Pref::OrderEnabled, true);
        OnModalDialog([](QDialog& dialog) {
            QVERIFY(Child(dialog, "chkSearch")->isEnabled());
            auto* search = Child<QCheckBox>(dialog, "chkSearch");
            // The orientation option follows the search box: it is disabled while search is
            // unchecked and enabled again once search is checked.
            search->setChecked(false);
            QVERIFY(!Child(dialog, "optVertical")->isEnabled());
            search->setChecked(true);
            QVERIFY(Child(dialog, "optVertical")->isEnabled());
            Click(dialog, "optVertical");
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditInitialPage(*m_session));
        QVERIFY(m_draft->Bool(Pref::PreferencesSearchFormOrientationVertical));
        QVERIFY(CancelLeavesTheDraft(ui::EditInitialPage, "txtWelcome"));
    }

    // prefCategory: thumbnail sizes are checked even with thumbnails off.
    void categoryPages() {
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Category & Sub Category"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // Thumbnails are off in the fixture, so the height box is disabled. The 49 set into it
            // is still validated on OK and refused.
            QVERIFY(!Child(dialog, "txtThumbHeight")->isEnabled());
            QVERIFY(Child(dialog, "txtColumns")->isHidden());
            SetText(dialog, "txtThumbHeight", QStringLiteral("49"));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Invalid pixel specification")});
            // Checking thumbnails enables the height box and is stored as true, together with the
            // accepted height of 60.
            Click(dialog, "chkThumbnail");
            QVERIFY(Child(dialog, "txtThumbHeight")->isEnabled());
            SetText(dialog, "txtThumbHeight", QStringLiteral("60"));
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditCategoryPages(*m_session));
        QCOMPARE(m_draft->Int(Pref::PreferencesItemThumbnailMaxHeight), 60);
        QVERIFY(m_draft->Bool(Pref::PreferencesDisplayThumbnail));
        QVERIFY(CancelLeavesTheDraft(ui::EditCategoryPages, "txtThumbWidth"));
    }

    // prefItem: sizes beyond the range pass while resampling is off.
    void itemPages() {
        // The starting value is recorded so the test holds whichever way the fixture stores it.
        // Clicking the box once must store its opposite.
        const bool forced = m_draft->Bool(Pref::PreferencesForceItemPageUpdate);
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Item Page"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // Resampling is off, so the height box is disabled and 700 is accepted without a range
            // check.
            QVERIFY(!Child(dialog, "txtImageHeight")->isEnabled());
            SetText(dialog, "txtImageHeight", QStringLiteral("700"));
            Click(dialog, "chkForceUpdate");
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditItemPages(*m_session));
        QCOMPARE(m_draft->Int(Pref::PreferencesItemImageMaxHeight), 700);
        QCOMPARE(m_draft->Bool(Pref::PreferencesForceItemPageUpdate), !forced);
        QVERIFY(CancelLeavesTheDraft(ui::EditItemPages, "txtImageWidth"));
    }

    // prefImage: Browse starts in the catalog's folder; a text file is no
    // editor; lowering the import width marks the stored photos.
    void imageSettings() {
        // A plain text file becomes the answer to the Browse file dialog, so the editor box
        // receives a path that is not an editor.
        const QString notes = m_home->Path(QStringLiteral("notes.txt"));
        WriteFileText(notes, "text");
        m_prompter->QueueFile(notes);
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Image"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // The quality slider spans 2 to 255, and the 10 set below falls inside that range.
            QCOMPARE(Child<QSlider>(dialog, "sldQuality")->minimum(), 2);
            QCOMPARE(Child<QSlider>(dialog, "sldQuality")->maximum(), 255);
            Click(dialog, "cmdBrowse");
            // This Browse starts in the catalog's own folder. The Appearance graphic Browse below
            // starts in the application directory instead.
            QCOMPARE(m_prompter->Dialogs().back().directory, shell::GetDirectoryPart(m_catalog));
            QCOMPARE(Text(dialog, "txtEditor"), notes);
            // OK refuses the text file as editor and returns focus to the editor box. Clearing the
            // box lets OK pass, and the empty text is stored.
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Invalid Image Editor")});
            QCOMPARE(dialog.focusWidget(), Child(dialog, "txtEditor"));
            SetText(dialog, "txtEditor", QString());
            // 300 is below the fixture's import width of 400, which is what sets imageSizeLowered.
            SetText(dialog, "txtImportWidth", QStringLiteral("300"));
            Child<QSlider>(dialog, "sldQuality")->setValue(10);
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditImageSettings(*m_session));
        QVERIFY(m_draft->imageSizeLowered);
        QCOMPARE(m_draft->Int(Pref::PreferencesImportImagesMaxWidth), 300);
        QCOMPARE(m_draft->Int(Pref::ImageStoreQuality), 10);
        QCOMPARE(m_draft->Text(Pref::PreferencesImageEditor), QString());
        QVERIFY(CancelLeavesTheDraft(ui::EditImageSettings, "txtImportHeight"));
    }

    // PrefInternational: a refused text is shown selected; Cancel then leaves
    // everything as it was, the symbol typed before included.
    void international() {
        OnModalDialog([&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("International Units & Language Preferences"));
            QCOMPARE(ControlsWithoutAccessibleName(dialog), QStringList());
            // LangText7 starts with its default text and accepts at most 250 characters.
            QCOMPARE(Text(dialog, "LangText7"), QStringLiteral("Delete Items"));
            QCOMPARE(Child<QLineEdit>(dialog, "LangText7")->maxLength(), 250);
            // Only LangText15 is refused on OK. Focus lands on it with its whole text selected,
            // while the currency and item text typed before are kept in the dialog.
            SetText(dialog, "txtCurrency", QStringLiteral("EUR"));
            SetText(dialog, "LangText0", QStringLiteral("Artikel"));
            SetText(dialog, "LangText15", QStringLiteral("Total (EUR)"));
            Click(dialog, "cmdOK");
            QVERIFY(dialog.isVisible());
            auto* total = Child<QLineEdit>(dialog, "LangText15");
            QCOMPARE(dialog.focusWidget(), total);
            QCOMPARE(total->selectedText(), QStringLiteral("Total (EUR)"));
            // Cancel after a refusal returns false and discards everything typed. The currency
            // stays at the catalog's "$" and the item text is left unchanged.
            Click(dialog, "cmdCancel");
        });
        QVERIFY(!ui::EditInternational(*m_session));
        QCOMPARE(m_draft->Text(Pref::InternationalCurrencySymbol), QStringLiteral("$"));
        QVERIFY(!m_draft->Changed(Pref::InternationalItemText));

        // A second session shows what OK normalises. Language " fr-CA " and currency " EUR " lose
        // their spaces, the code "cad" becomes "CAD", and clicking the symbol-after box turns it
        // on.
        OnModalDialog([](QDialog& dialog) {
            QCOMPARE(Text(dialog, "txtLanguage"), QStringLiteral("en"));
            SetText(dialog, "txtLanguage", QStringLiteral(" fr-CA "));
            SetText(dialog, "txtCurrencyCode", QStringLiteral("cad"));
            SetText(dialog, "txtCurrency", QStringLiteral(" EUR "));
            Click(dialog, "chkSymbolAfter");
            SetText(dialog, "LangText15", QStringLiteral("Summe"));
            Click(dialog, "cmdOK");
        });
        QVERIFY(ui::EditInternational(*m_session));
        QCOMPARE(m_draft->Text(Pref::InternationalCurrencySymbol), QStringLiteral("EUR"));
        QVERIFY(m_draft->Bool(Pref::InternationalSymbolAfterValue));
        QCOMPARE(m_draft->Text(Pref::InternationalTotalText), QStringLiteral("Summe"));
        QCOMPARE(m_draft->Text(Pref::InternationalLanguage), QStringLiteral("fr-CA"));
        QCOMPARE(m_draft->Text(Pref::InternationalCurrencyCode), QStringLiteral("CAD"));
    }

    // The Appearance tab in a plain host: font sizes, element refusal,
    // colours, margins, Browse and the preview's messages.
    void appearancePage() {
        // The page is loaded from the session's draft and shown in a plain widget, not the
        // preferences hub. It is exposed before checks so visibility and enabled state behave as
        // on screen.
        QWidget host;
        ui::AppearancePage page(*m_session, &host);
        page.Load();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(ControlsWithoutAccessibleName(page), QStringList());
        QCOMPARE(m_prompter->Messages().size(), size_t(0));
        // The fixture's label size of 7 is shown as "2 (10pt)" and stored as "2" below.
        QCOMPARE(Text(page, "cboTitleSize"), QStringLiteral("2 (10pt)"));
        QCOMPARE(Text(page, "Combo2"), QStringLiteral("_default"));
        auto* elements = Child<QComboBox>(page, "cboElement");
        // The element list has 15 entries. Entry 11, " View Cart", carries a leading space in its
        // text.
        QCOMPARE(elements->count(), 15);
        QCOMPARE(elements->itemText(11), QStringLiteral(" View Cart"));

        // An empty button graphic is refused, and so is the hub's OK.
        elements->setCurrentIndex(11);
        // With no stored graphic, View Cart shows the default template directory plus
        // viewcart.gif. Its popup text box is disabled.
        QCOMPARE(Text(page, "txtGraphic"), shell::App().defaultTemplateDir + QStringLiteral("viewcart.gif"));
        QVERIFY(!Child(page, "txtPopup")->isEnabled());
        // A graphic of only spaces blocks leaving the element. Selecting 12 snaps back to 11,
        // shows the refusal and makes StoreCurrentElement fail.
        SetText(page, "txtGraphic", QStringLiteral("  "));
        elements->setCurrentIndex(12);
        QCOMPARE(elements->currentIndex(), 11);
        QCOMPARE(m_prompter->Titles().back(), QStringLiteral("Invalid Graphic Setting"));
        QVERIFY(!page.StoreCurrentElement());

        // A graphic of the merchant's own, picked with Browse, keeps its path and case.
        const QString own = m_home->Path(QStringLiteral("Pictures/My Cart.GIF"));
        // A copy of the default graphic under a mixed-case name in a folder of the home, to show
        // the path is kept exactly as chosen.
        QDir().mkpath(m_home->Path(QStringLiteral("Pictures")));
        QFile::copy(shell::App().defaultTemplateDir + QStringLiteral("viewcart.gif"), own);
        m_prompter->QueueFile(own);
        Click(page, "cmdBrowseGraphic");
        QCOMPARE(m_prompter->Dialogs().back().directory, shell::App().appDir);
        QCOMPARE(Text(page, "txtGraphic"), own);
        // A non-null preview pixmap shows the chosen file was loaded as a picture.
        QVERIFY(!Child<QLabel>(page, "picPreview")->pixmap().isNull());
        QVERIFY(page.StoreCurrentElement());

        // A missing graphic is reported and leaves the preview empty.
        const size_t before = m_prompter->Messages().size();
        // The path is set to a file that does not exist. Leaving element 7 and selecting it again
        // reloads it, which reports the missing file exactly once and clears the preview.
        elements->setCurrentIndex(7);
        QVERIFY(!Child(page, "txtPopup")->isEnabled());
        SetText(page, "txtGraphic", m_home->Path(QStringLiteral("gone.gif")));
        elements->setCurrentIndex(0);
        elements->setCurrentIndex(7);
        QCOMPARE(m_prompter->Messages().size(), before + 1);
        QCOMPARE(m_prompter->Messages().back().title, QStringLiteral("Missing Graphic File"));
        QVERIFY(Child<QLabel>(page, "picPreview")->pixmap().isNull());
        // An empty graphic, unlike one of only spaces, is accepted for this element.
        SetText(page, "txtGraphic", QString());
        QVERIFY(page.StoreCurrentElement());

        // The link colour chooser returns 1, 2, 3. The background chooser returns nullopt as a
        // cancelled choice and must leave the background as stored.
        ui::AppearancePage::SetColorChooser(
            [](QWidget*, const QColor&) -> std::optional<QColor> { return QColor(1, 2, 3); });
        Click(page, "cmdLinkColor");
        ui::AppearancePage::SetColorChooser(
            [](QWidget*, const QColor&) -> std::optional<QColor> { return std::nullopt; });
        Click(page, "cmdBackground");

        // The top margin box stays disabled until its check box is ticked. The "12px" typed is
        // stored as the number 12.
        QVERIFY(!page.TopMarginBox()->isEnabled());
        Click(page, "chkTopMargin");
        QVERIFY(page.TopMarginBox()->isEnabled());
        SetText(page, "txtTopMargin", QStringLiteral("12px"));

        // Store writes every field of the page into the draft. AddCart, never touched, keeps its
        // bare file name.
        page.Store();
        QCOMPARE(m_draft->Text(Pref::ImagesViewCart), own);
        QCOMPARE(m_draft->Text(Pref::ImagesProductBackground), QString());
        QCOMPARE(m_draft->Text(Pref::ImagesAddCart), QStringLiteral("addcart.gif"));
        QCOMPARE(m_draft->Text(Pref::TextLabelSize), QStringLiteral("2"));
        // The colour packs red in the low byte, green in the next and blue in the third. For 1, 2,
        // 3 that is 1 + 512 + 196608 = 197121.
        QCOMPARE(m_draft->Int(Pref::ColorLink), 1 + 2 * 256 + 3 * 65536);
        QCOMPARE(m_draft->Int(Pref::ColorBackground),
                 m_opened->Document().Prefs().Int(Pref::ColorBackground));
        QVERIFY(m_draft->Bool(Pref::MarginUseTop));
        QCOMPARE(m_draft->Int(Pref::MarginTop), 12);
        QCOMPARE(m_draft->Text(Pref::ImagesPathToThemeDir), shell::App().defaultTemplateDir);
    }

    // Choosing another template set takes all of its template.ini values,
    // replacing graphics the merchant had chosen.
    void appearanceTemplateSwitch() {
        // Builds a "Harbour" set from the default files with its own template.ini. That file sets
        // the background to 000080 and a viewcart entry whose path climbs out of the set's folder.
        const QString harbour = store::TemplateDirectoryOf(QStringLiteral("Harbour"));
        QDir().mkpath(harbour);
        for (const QString& file : QDir(shell::App().defaultTemplateDir).entryList(QDir::Files))
            QFile::copy(shell::App().defaultTemplateDir + file, harbour + file);
        QFile::remove(harbour + QStringLiteral("template.ini"));
        WriteFileText(harbour + QStringLiteral("template.ini"),
                      "[Color]\r\nbackground=000080\r\n[Graphics]\r\nviewcart=../../stmill.ini\r\n");
        // A graphic of the merchant's own, which the template switch must replace.
        m_draft->Set(Pref::ImagesAddCart, QStringLiteral("/home/m/buy.gif"));

        QWidget host;
        ui::AppearancePage page(*m_session, &host);
        page.Load();
        auto* templates = Child<QComboBox>(page, "Combo2");
        QCOMPARE(templates->findText(QStringLiteral("Harbour")) >= 0, true);
        templates->setCurrentIndex(templates->findText(QStringLiteral("Harbour")));
        // Only the viewcart entry that climbs outside the set is refused, and it is refused once,
        // while switching.
        QCOMPARE(m_prompter->Titles(), QStringList{QStringLiteral("Invalid Template Graphic")});
        page.Store();
        QCOMPARE(m_draft->Text(Pref::ImagesPathToThemeDir), harbour);
        // AddCart returns to the set's bare name. The refused viewcart falls back to viewcart.gif,
        // and a header the ini does not name becomes empty.
        QCOMPARE(m_draft->Text(Pref::ImagesAddCart), QStringLiteral("addcart.gif"));
        QCOMPARE(m_draft->Text(Pref::ImagesViewCart), QStringLiteral("viewcart.gif"));
        QCOMPARE(m_draft->Text(Pref::ImagesStoreFrontHeader), QString());
        // In 000080, blue 0x80 = 128 lands in the third byte under the packing shown above, giving
        // 128 * 65536 = 8388608.
        QCOMPARE(m_draft->Int(Pref::ColorBackground), 128 * 65536);
    }

private:
    // Opens a dialog through edit, changes the named box and cancels: the
    // working copy must be as it was.
    bool CancelLeavesTheDraft(bool (*edit)(ui::PreferencesSession&), const char* box) {
        // A full copy of the draft, taken before the dialog opens, for comparison afterwards.
        const config::PreferencesDraft before = *m_draft;
        OnModalDialog([box](QDialog& dialog) {
            // "321" is typed into the named box so the dialog holds an edit that Cancel must
            // discard.
            SetText(dialog, QString::fromLatin1(box), QStringLiteral("321"));
            Click(dialog, "cmdCancel");
        });
        // An Edit call that reports success after Cancel already fails the check.
        if (edit(*m_session))
            return false;
        // Every field in the preference table must match in both value and changed flag. After
        // that, restartNeeded and imageSizeLowered must match too.
        for (const store::PrefField& field : store::PreferenceFieldTable()) {
            if (m_draft->Value(field.id) != before.Value(field.id) ||
                m_draft->Changed(field.id) != before.Changed(field.id))
                return false;
        }
        return m_draft->restartNeeded == before.restartNeeded &&
               m_draft->imageSizeLowered == before.imageSizeLowered;
    }

    // These members are held in optionals and a unique_ptr so init can rebuild them for each test
    // and cleanup can destroy them in a fixed order.
    std::optional<TempHome> m_home;
    std::optional<ScriptedPrompter> m_prompter;
    QString m_catalog;
    std::optional<OpenedCatalog> m_opened;
    std::optional<config::PreferencesDraft> m_draft;
    std::unique_ptr<QWidget> m_host;
    std::optional<ui::PreferencesSession> m_session;
};

QTEST_MAIN(PagePreferenceDialogsTest)
#include "PagePreferenceDialogsTest.moc"
