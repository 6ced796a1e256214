/*
 * Tests the preference-page logic that sits between each settings form and a PreferencesDraft.
 * Each form type has three functions: a From function that reads the draft into text boxes with
 * fallbacks, a Validate overload that returns an optional shell::Failure, and an Apply function
 * that trims and stores the values back. A Failure carries the message, title, icon and control to
 * point at. Numbers typed into boxes go through SmallWholeNumber, so a range check and the stored
 * value see the same rounded integer. Apply also raises draft flags such as restartNeeded and
 * imageSizeLowered, which tell the caller what follow-up a change needs.
 */
#include "config/PagePreferences.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::config;
using store::Pref;

namespace {

// Checks a failure's words and where it leads.
void ExpectFailure(const std::optional<shell::Failure>& failure, const QString& message, const QString& title,
                   shell::Icon icon, const QString& control) {
    // ASSERT inside a void helper returns only from the helper, so an empty optional stops these
    // checks without dereferencing it, while the calling test runs on.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, message);
    EXPECT_EQ(failure->title, title);
    EXPECT_EQ(failure->icon, icon);
    // The control is the name of the box the failure points at, such as "txtColumns". It is empty
    // when the failure is not tied to one box, as with the META tags.
    EXPECT_EQ(failure->control, control);
}

} // namespace

// Worked cases: leading spaces are skipped and trailing text such as "px" is ignored. A halfway
// value goes to the even neighbour, so "2.5" gives 2 and "3.5" gives 4. An exponent is read, so
// "1e2" gives 100. Results clamp to the 16-bit range, so "99999" gives 32767. Text with no leading
// number, and empty text, give 0.
TEST(PagePreferences, NumberBoxesReadTheirLeadingNumberRoundedHalfToEven) {
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {" 12px", 12}, {"2.5", 2},   {"3.5", 4},       {"abc", 0},
        {"", 0},    {"-4", -4},    {"1e2", 100}, {"99999", 32767}, {"-99999", -32768},
    };
    // The structured binding names each text and its expected value; the streamed text labels any
    // failing case.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(SmallWholeNumber(QString::fromUtf8(text)), value) << text;
}

// Validate returns the failure when refusing, so EXPECT_TRUE on its result means "refused" here.
TEST(PagePreferences, MetaTagsRefuseTheSevenSpecialCharacters) {
    const QString message =
        QStringLiteral("Description and keywords may not contain the following special characters: \n\n"
                       "<   >   '   \\   /   \"  | \n\n"
                       "Please remove these special characters from the META tag information.");
    // Each of the seven characters is appended to otherwise ordinary keywords.
    for (const char* bad : {"'", "\\", "/", "\"", ">", "<", "|"}) {
        SCOPED_TRACE(bad);
        ExpectFailure(
            Validate(MetaTagsForm{QString(), QStringLiteral("mugs, cups") + QString::fromUtf8(bad)}), message,
            QStringLiteral("Illegal Characters"), shell::Icon::Warning, QString());
        // The description is checked for the same characters; only the keywords case has its full
        // wording compared.
        EXPECT_TRUE(Validate(MetaTagsForm{QString::fromUtf8(bad), QString()}));
    }
    // The aggregate order is description, keywords, showCreatedByBadge, addProgramKeywords. '&'
    // and '.' are allowed here, unlike in the language texts further down.
    const MetaTagsForm plain{QStringLiteral("  Enamel mugs & more.  "), QStringLiteral(" mugs, cups, tea "),
                             false, true};
    ASSERT_FALSE(Validate(plain));
    PreferencesDraft draft;
    // A catalog without the two switches shows them on, as generation takes them.
    const MetaTagsForm older = MetaTagsFrom(draft);
    EXPECT_TRUE(older.showCreatedByBadge);
    EXPECT_TRUE(older.addProgramKeywords);
    // Apply trims only the ends, so the inner ", " separators of the keywords survive.
    ApplyMetaTags(plain, draft);
    EXPECT_EQ(draft.Text(Pref::PreferencesMETADescription), QStringLiteral("Enamel mugs & more."));
    EXPECT_EQ(draft.Text(Pref::PreferencesMETAKeywords), QStringLiteral("mugs, cups, tea"));
    EXPECT_FALSE(draft.Bool(Pref::PreferencesShowCreatedByBadge));
    EXPECT_TRUE(draft.Bool(Pref::PreferencesAddProgramKeywords));
    // Reading back what was applied gives the trimmed form exactly, which relies on MetaTagsForm
    // comparing field by field.
    EXPECT_EQ(MetaTagsFrom(draft), (MetaTagsForm{QStringLiteral("Enamel mugs & more."),
                                                 QStringLiteral("mugs, cups, tea"), false, true}));
}

// The columns are checked only while "Table" is chosen; the check is on the
// number that is stored.
TEST(PagePreferences, InitialPageColumnsAreCheckedOnlyForATable) {
    struct Case {
        const char* format;
        const char* columns;
        bool refused;
    };
    // The format is matched without regard to case, so "table" with "abc" is refused because "abc"
    // reads as 0. "0.5" rounds to 0 and is refused, while "50.5" rounds to 50 and is accepted.
    // Under "List" any column count passes.
    const Case cases[] = {
        {"Table", "0", true},     {"Table", "51", true}, {"table", "abc", true},
        {"Table", "0.5", true},   {"Table", "1", false}, {"Table", "50", false},
        {"Table", "50.5", false}, {"List", "0", false},  {"List", "999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.columns);
        InitialPageForm form;
        form.displayFormat = QString::fromUtf8(c.format);
        form.columns = QString::fromUtf8(c.columns);
        const std::optional<shell::Failure> failure = Validate(form);
        if (!c.refused) {
            EXPECT_FALSE(failure);
            continue;
        }
        ExpectFailure(
            failure,
            QStringLiteral("When categories are displayed in a table format, you must specify from 1 "
                           "to 50 columns"),
            QStringLiteral("Invalid Setting"), shell::Icon::Warning, QStringLiteral("txtColumns"));
        // Besides the control, the failure records tab 0.
        EXPECT_EQ(failure->tab, 0);
    }
}

// A stored column count of 0 reads back as "2". An empty welcome falls back to the stock greeting,
// and the display format falls back to "Table".
TEST(PagePreferences, InitialPageReadsFallbacksAndAsksForARestartOnlyWhenTheOrderChanges) {
    PreferencesDraft draft;
    draft.Set(Pref::PreferencesNumberOfColumns, 0);
    // Sorting is set before reading so the form starts with sortAlphabetically true, matching the
    // draft.
    draft.Set(Pref::PreferencesSortCatsAlphabetically, true);
    InitialPageForm form = InitialPageFrom(draft);
    EXPECT_EQ(form.welcome, QStringLiteral("Welcome to my catalog!"));
    EXPECT_EQ(form.displayFormat, QStringLiteral("Table"));
    EXPECT_EQ(form.columns, QStringLiteral("2"));

    form.welcome = QStringLiteral("  Hello!  ");
    form.columns = QStringLiteral("3.5");
    // Only the welcome text and the columns changed, so no restart is asked for. The welcome is
    // trimmed and "3.5" is stored as 4.
    ApplyInitialPage(form, draft);
    EXPECT_FALSE(draft.restartNeeded);
    EXPECT_EQ(draft.Text(Pref::PreferencesWelcomeMessage), QStringLiteral("Hello!"));
    EXPECT_EQ(draft.Int(Pref::PreferencesNumberOfColumns), 4);

    form.sortAlphabetically = false;
    // Flipping the category order is the change that sets restartNeeded.
    ApplyInitialPage(form, draft);
    EXPECT_TRUE(draft.restartNeeded);
    EXPECT_FALSE(draft.Bool(Pref::PreferencesSortCatsAlphabetically));
}

// The thumbnail sizes are checked even though displayThumbnail is off. Bounds are 50 to 150
// inclusive, height is checked before width, and both are checked before the columns.
TEST(PagePreferences, CategoryPagesCheckThumbnailsEvenWhenOffThenColumns) {
    const QString thumbnails =
        QStringLiteral("Valid pixel dimensions for thumbnail images must be between 50 and 150");
    struct Case {
        const char* height;
        const char* width;
        const char* format;
        const char* columns;
        const char* control; // empty: accepted
    };
    // The 49x49 Table 0 row shows the order of checks: only txtThumbHeight is reported, although
    // width and columns are also out of range.
    const Case cases[] = {
        {"49", "100", "List", "2", "txtThumbHeight"},
        {"151", "100", "List", "2", "txtThumbHeight"},
        {"100", "49", "List", "2", "txtThumbWidth"},
        {"100", "151", "List", "2", "txtThumbWidth"},
        {"49", "49", "Table", "0", "txtThumbHeight"},
        {"50", "150", "Table", "0", "txtColumns"},
        {"50", "150", "Table", "51", "txtColumns"},
        {"50", "150", "List", "0", ""},
        {"150", "50", "Table", "50", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.height) + "x" + c.width + " " + c.format + " " + c.columns);
        CategoryPagesForm form;
        form.displayThumbnail = false;
        form.thumbnailHeight = QString::fromUtf8(c.height);
        form.thumbnailWidth = QString::fromUtf8(c.width);
        form.displayFormat = QString::fromUtf8(c.format);
        form.columns = QString::fromUtf8(c.columns);
        const std::optional<shell::Failure> failure = Validate(form);
        const QString control = QString::fromUtf8(c.control);
        if (control.isEmpty()) {
            EXPECT_FALSE(failure);
        } else if (control == u"txtColumns") {
            // A columns failure carries a Warning icon, while a thumbnail failure carries
            // Information.
            ExpectFailure(
                failure,
                QStringLiteral("When subcategories are displayed in a table format, you must specify "
                               "from 1 to 50 columns"),
                QStringLiteral("Invalid Setting"), shell::Icon::Warning, control);
        } else {
            ExpectFailure(failure, thumbnails, QStringLiteral("Invalid pixel specification"),
                          shell::Icon::Information, control);
        }
    }
}

// An empty stored format reads as "List". A stored "TABLE" is recognised without regard to case
// and shown in its canonical spelling.
TEST(PagePreferences, CategoryPagesReadListForAnEmptyFormat) {
    PreferencesDraft draft;
    EXPECT_EQ(CategoryPagesFrom(draft).displayFormat, QStringLiteral("List"));
    draft.Set(Pref::PreferencesSubcategoryDisplayFormat, QStringLiteral("TABLE"));
    EXPECT_EQ(CategoryPagesFrom(draft).displayFormat, QStringLiteral("Table"));
}

// The bounds are 50 to 600 inclusive and are only enforced while resample is on; height is
// reported before width.
TEST(PagePreferences, ItemImageSizesAreCheckedOnlyWhileResampling) {
    const QString message =
        QStringLiteral("Valid pixel dimensions for item images must be between 50 and 600");
    struct Case {
        bool resample;
        const char* height;
        const char* width;
        const char* control;
    };
    const Case cases[] = {
        {false, "700", "700", ""},
        {true, "700", "300", "txtImageHeight"},
        {true, "49", "300", "txtImageHeight"},
        {true, "300", "601", "txtImageWidth"},
        {true, "50", "600", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.height) + "x" + c.width);
        ItemPagesForm form;
        form.resample = c.resample;
        form.imageHeight = QString::fromUtf8(c.height);
        form.imageWidth = QString::fromUtf8(c.width);
        const QString control = QString::fromUtf8(c.control);
        if (control.isEmpty())
            EXPECT_FALSE(Validate(form));
        else
            ExpectFailure(Validate(form), message, QStringLiteral("Invalid pixel specification"),
                          shell::Icon::Information, control);
    }
    // ApplyItemPages does no range check here: 700 is stored exactly as parsed.
    ItemPagesForm accepted;
    accepted.imageHeight = QStringLiteral("700");
    accepted.imageWidth = QStringLiteral("650");
    accepted.forceUpdate = true;
    PreferencesDraft draft;
    ApplyItemPages(accepted, draft);
    EXPECT_EQ(draft.Int(Pref::PreferencesItemImageMaxHeight), 700);
    EXPECT_TRUE(draft.Bool(Pref::PreferencesForceItemPageUpdate));
}

// Both files hold the same script text, so only the owner-execute bit set below tells the program
// file from the plain one.
TEST(PagePreferences, ImageEditorMustBeAProgramFile) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    const QString program = dir.filePath(QStringLiteral("editor"));
    for (const QString& path : {text, program}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    // Only "editor" gets the execute bit. A missing path and a directory are refused as well.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString message =
        QStringLiteral("The path you've specified to the image editor is invalid, please ensure this file "
                       "exists and is an executable (.exe) file.");
    struct Case {
        QString editor;
        bool refused;
    };
    const Case cases[] = {
        {text, true},
        {dir.filePath(QStringLiteral("missing")), true},
        {dir.path(), true},
        {program, false},
        {QStringLiteral("   "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor.toStdString());
        ImageSettingsForm form;
        // The import sizes are checked even without resampling, so they are set inside the range
        // to keep the editor the only thing being tested.
        form.importHeight = QStringLiteral("300");
        form.importWidth = QStringLiteral("300");
        form.editor = c.editor;
        if (c.refused)
            ExpectFailure(Validate(form), message, QStringLiteral("Invalid Image Editor"),
                          shell::Icon::Warning, QStringLiteral("txtEditor"));
        else
            EXPECT_FALSE(Validate(form));
    }
    ImageSettingsForm blank;
    blank.importHeight = blank.importWidth = QStringLiteral("300");
    blank.editor = QStringLiteral("   ");
    PreferencesDraft draft;
    draft.Set(Pref::PreferencesImageEditor, program);
    // A blank editor replaces the stored program path with an empty string, not with a null field.
    ApplyImageSettings(blank, draft);
    EXPECT_EQ(draft.Text(Pref::PreferencesImageEditor), QString());
    EXPECT_FALSE(draft.IsNull(Pref::PreferencesImageEditor));
}

// The bounds are 100 to 600 inclusive, checked whatever resample says; "600.6" rounds to 601 and
// is refused.
TEST(PagePreferences, ImportSizesAreCheckedEvenWithoutResampling) {
    const QString message =
        QStringLiteral("Valid pixel dimensions for imported item image resizing must be between 100 and 600");
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"99", "300", "txtImportHeight"},
        {"601", "300", "txtImportHeight"},
        {"300", "99", "txtImportWidth"},
        {"300", "600.6", "txtImportWidth"},
        {"100", "600", ""},
    };
    for (const auto& [height, width, control] : cases) {
        SCOPED_TRACE(std::string(height) + "x" + width);
        ImageSettingsForm form;
        form.resample = false;
        form.importHeight = QString::fromUtf8(height);
        form.importWidth = QString::fromUtf8(width);
        // An empty control string marks a case that should be accepted.
        if (*control)
            ExpectFailure(Validate(form), message, QStringLiteral("Invalid pixel specification"),
                          shell::Icon::Information, QString::fromUtf8(control));
        else
            EXPECT_FALSE(Validate(form));
    }
}

// Lowering either import size marks the stored photos for resampling;
// raising or keeping them does not.
TEST(PagePreferences, LoweringTheImportSizeIsMarked) {
    struct Case {
        const char* height;
        const char* width;
        bool lowered;
    };
    // Stored 400x400: 400x300 lowers the width and 399x400 lowers the height, so both are marked.
    // 400x500 raises a size and 400x400 keeps both, so neither is marked.
    const Case cases[] = {
        {"400", "300", true}, {"399", "400", true}, {"400", "500", false}, {"400", "400", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.height) + "x" + c.width);
        PreferencesDraft draft;
        draft.Set(Pref::PreferencesImportImagesMaxHeight, 400);
        draft.Set(Pref::PreferencesImportImagesMaxWidth, 400);
        ImageSettingsForm form = ImageSettingsFrom(draft);
        // The stored integers come back as their decimal text.
        EXPECT_EQ(form.importWidth, QStringLiteral("400"));
        form.importHeight = QString::fromUtf8(c.height);
        form.importWidth = QString::fromUtf8(c.width);
        ASSERT_FALSE(Validate(form));
        ApplyImageSettings(form, draft);
        EXPECT_EQ(draft.imageSizeLowered, c.lowered);
        // The stored width is the same number SmallWholeNumber reads from the box.
        EXPECT_EQ(draft.Int(Pref::PreferencesImportImagesMaxWidth), SmallWholeNumber(form.importWidth));
    }
}

TEST(PagePreferences, InternationalNeedsASymbolAndAUnit) {
    PreferencesDraft draft;
    // A symbol of only spaces counts as missing and reads as "$". An absent language reads as
    // "en", and an absent currency code stays empty.
    draft.Set(Pref::InternationalCurrencySymbol, QStringLiteral("  "));
    InternationalForm form = InternationalFrom(draft);
    EXPECT_EQ(form.currencySymbol, QStringLiteral("$"));
    EXPECT_EQ(form.language, QStringLiteral("en"));
    EXPECT_EQ(form.currencyCode, QString());

    // With both fields set, a blank symbol is reported; units are only reported once the symbol
    // passes.
    form.currencySymbol = QStringLiteral("   ");
    form.weightUnits = QStringLiteral("Kg");
    ExpectFailure(Validate(form), QStringLiteral("You must specify a currency symbol"),
                  QStringLiteral("Currency Symbol Required"), shell::Icon::Warning,
                  QStringLiteral("txtCurrency"));
    form.currencySymbol = QStringLiteral(" EUR ");
    form.weightUnits = QStringLiteral("  ");
    ExpectFailure(Validate(form), QStringLiteral("You must specify a weight unit"),
                  QStringLiteral("Weight Units Required"), shell::Icon::Warning,
                  QStringLiteral("txtWeightUnits"));
    form.weightUnits = QStringLiteral(" Kg ");
    form.language = QStringLiteral(" de-CH ");
    // Apply trims each text and upper-cases the currency code, so " chf" is stored as "CHF".
    form.currencyCode = QStringLiteral(" chf");
    ASSERT_FALSE(Validate(form));
    ApplyInternational(form, draft);
    EXPECT_EQ(draft.Text(Pref::InternationalCurrencySymbol), QStringLiteral("EUR"));
    EXPECT_EQ(draft.Text(Pref::InternationalWeightUnits), QStringLiteral("Kg"));
    EXPECT_EQ(draft.Text(Pref::InternationalLanguage), QStringLiteral("de-CH"));
    EXPECT_EQ(draft.Text(Pref::InternationalCurrencyCode), QStringLiteral("CHF"));
}

// The texts end up in the order scripts' double-quoted strings and patterns.
TEST(PagePreferences, InternationalTextsRefuseTheForbiddenCharacters) {
    struct Case {
        int index;
        const char* text;
        bool refused;
    };
    // The first field is the index into form.texts. '.', '(', '"', '?', '*', '@', '$' and '[' are
    // refused. Commas, accented letters and empty text pass.
    const Case cases[] = {
        {4, "Qty.", true},
        {4, "Qty", false},
        {15, "Total (EUR)", true},
        {20, "Say \"go\"", true},
        {0, "Article, pièce", false},
        {7, "", false},
        {13, "Change?", true},
        {9, "Delete*", true},
        {12, "Buy @ once", true},
        {3, "Price $", true},
        {5, "Sub [total]", true},
        {6, "Neue Menge", false},
    };
    const QString message =
        QStringLiteral("Custom language settings may not use the following characters: \n\n"
                       "@   \\   $   \"   |   (   )   [   {   ^   *   +   ?   .\n\n"
                       "Please remove these characters from your language setting.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InternationalForm form;
        form.currencySymbol = QStringLiteral("$");
        form.weightUnits = QStringLiteral("Lbs");
        // Only one text is set per case; the rest stay as a default-constructed form leaves them.
        form.texts[static_cast<size_t>(c.index)] = QString::fromUtf8(c.text);
        if (c.refused)
            ExpectFailure(Validate(form), message, QStringLiteral("Trivex Storemill"), shell::Icon::None,
                          QStringLiteral("LangText") + QString::number(c.index));
        else
            EXPECT_FALSE(Validate(form));
    }
    // Text 15 is filled before text 7, yet 7 is reported, so the texts are scanned in index order
    // and the first bad one wins.
    InternationalForm twoBad;
    twoBad.currencySymbol = twoBad.weightUnits = QStringLiteral("x");
    twoBad.texts[15] = QStringLiteral("(");
    twoBad.texts[7] = QStringLiteral(".");
    EXPECT_EQ(Validate(twoBad)->control, QStringLiteral("LangText7"));
}

TEST(PagePreferences, InternationalTextsMapOntoTheirFields) {
    // The indexes map onto preference fields that do not follow each other by name; 7 and 9 are
    // the header and text for deleting items.
    EXPECT_EQ(LanguageTextField(0), Pref::InternationalItemText);
    EXPECT_EQ(LanguageTextField(7), Pref::InternationalDeleteItemsHeader);
    EXPECT_EQ(LanguageTextField(9), Pref::InternationalDeleteItemsText);
    EXPECT_EQ(LanguageTextField(15), Pref::InternationalTotalText);
    EXPECT_EQ(LanguageTextField(20), Pref::InternationalSubmitOrderText);
}
