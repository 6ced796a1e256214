// storemill-shots [--catalog CATALOG] [OUTDIR]
//
// Opens a catalog (the demo catalog unless told otherwise) the way start-up
// does, in a program directory of its own so that nothing of the user's is
// touched, and renders each window and dialog to OUTDIR/<form name>.png.

#include "config/OrderTables.h"
#include "ui/AppearancePage.h"
#include "ui/BackupWindows.h"
#include "ui/CatPropertiesDialog.h"
#include "ui/CatalogPreferencesDialog.h"
#include "ui/DecryptDialog.h"
#include "ui/FormDialog.h"
#include "ui/GenerateWindow.h"
#include "ui/ImageEditorDialog.h"
#include "ui/ImagePropertiesWindow.h"
#include "ui/ItemDialogs.h"
#include "ui/LogWindows.h"
#include "ui/MainWindow.h"
#include "ui/NameDialogs.h"
#include "ui/OptionDialogs.h"
#include "ui/OrderServerWindows.h"
#include "ui/PagePreferenceForms.h"
#include "ui/PublishWindow.h"
#include "ui/PublishingAdvancedDialog.h"
#include "ui/ScanDialogs.h"
#include "ui/SplashWindow.h"
#include "ui/StorePathDialog.h"
#include "ui/UserPreferencesDialog.h"

#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/LogView.h"
#include "shell/Startup.h"
#include "store/CatalogDocument.h"
#include "store/Preferences.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

using namespace storemill;

namespace {

// Makes the window to render; dialogs get the main window as their owner.
using Factory = std::function<std::unique_ptr<QWidget>(QWidget* owner)>;

// One entry of kShots: name becomes the PNG file name, and make builds the window, given the main
// window as its owner.
struct Shot {
    const char* name; // the form's name, also the file's
    Factory make;
};

// A form dialog filled from the given form, as its Edit would open it.
template <typename D, typename Form> Factory FormShot(Form form) {
    // The form is captured by value, so each call of the factory starts from the same form through
    // the dialog's Create.
    return [form](QWidget* owner) -> std::unique_ptr<QWidget> { return D::template Create<D>(owner, form); };
}

// Set once in main after the catalog opens and read by every factory, so it must be set before any
// shot is made.
store::CatalogDocument* g_document = nullptr;

// Only the document is filled in; the other context members keep their default values.
ui::MainWindowContext ShotContext() {
    ui::MainWindowContext context;
    context.document = g_document;
    return context;
}

// The owner is ignored: this shot is a separate top-level main window, not a child of the one main
// builds.
std::unique_ptr<QWidget> MakeMainWindow(QWidget*) {
    auto window = std::make_unique<ui::MainWindow>(ShotContext());
    window->ShowCatalog();
    return window;
}

// The ordering and server dialogs over the demo catalog's working copy of
// its preferences, as the catalog preferences dialog opens them.
ui::PreferencesSession& ShotSession(QWidget* owner) {
    // Both statics are built on the first call and reused by every later shot, so all shots that
    // go through ShotSession share one draft and the owner passed the first time; owners passed
    // later are ignored.
    static config::PreferencesDraft draft = config::PreferencesDraft::From(g_document->Prefs());
    static ui::PreferencesSession session{owner, draft, *g_document};
    return session;
}
template <typename D, typename Form> Factory DraftShot(Form (*from)(const config::PreferencesDraft&)) {
    // The form is taken from the shared session draft each time the shot is made, not when kShots
    // is initialised.
    return [from](QWidget* owner) -> std::unique_ptr<QWidget> {
        return D::template Create<D>(owner, from(ShotSession(owner).draft));
    };
}

std::unique_ptr<QWidget> MakeAbout(QWidget* owner) {
    // About mode, which gives the window its closing button and the main window as owner.
    return std::make_unique<ui::SplashWindow>(owner, ui::SplashWindow::Mode::About);
}

std::unique_ptr<QWidget> MakeAddName(QWidget* owner) {
    return std::make_unique<ui::AddNameDialog>(owner, ui::NameDialogMode::Category);
}

std::unique_ptr<QWidget> MakeRename(QWidget* owner) {
    return std::make_unique<ui::RenameDialog>(owner, ui::RenameMode::Category, QStringLiteral("Mugs & Cups"));
}

std::unique_ptr<QWidget> MakeCatProperties(QWidget* owner) {
    const editing::CategoryProperties properties{QStringLiteral("Enamel and stoneware for every day."),
                                                 QStringLiteral("Welcome to the kitchen!"), false, true};
    return ui::CatPropertiesDialog::Create<ui::CatPropertiesDialog>(owner, properties, true,
                                                                    QStringLiteral("Kitchen & Table"));
}

// A few days of activity in the log directory, for the log windows.
void WriteSampleLogs() {
    static bool written = false;
    // std::exchange sets the flag and answers its old value, so the files are written only on the
    // first call, whichever of MakeLogChooser and MakeLogWindow comes first.
    if (std::exchange(written, true))
        return;
    const QDir logs(shell::LogDirectory());
    for (const QDate day : {QDate(2026, 12, 4), QDate(2026, 12, 9)}) {
        QFile file(logs.filePath(shell::LogFileName(day)));
        // A day whose file cannot be opened is skipped without a message.
        if (!file.open(QIODevice::WriteOnly))
            continue;
        // Each day's file gets one line stamped 36000 seconds after midnight, ten o'clock, and its
        // modification time is set 60 seconds later, at 36060.
        file.write(shell::LogTimestamp(day.startOfDay().addSecs(36000)).toUtf8() +
                   " - Generating the store pages.\r\n");
        file.flush();
        file.setFileTime(day.startOfDay().addSecs(36060), QFileDevice::FileModificationTime);
    }
    // These lines go through shell::WriteLog at Terse level, not into a file written by hand like
    // the two above.
    for (const char* line :
         {"Starting 'generate' AutoRun event for catalog demo.smc.", "Generating the store pages.",
          "Wrote index.htm.", "Wrote cat1.htm.", "Completed AutoRun event."})
        shell::WriteLog(QString::fromLatin1(line), shell::LogLevel::Terse);
}

std::unique_ptr<QWidget> MakeLogChooser(QWidget* owner) {
    WriteSampleLogs();
    return std::make_unique<ui::LogSelectionWindow>(owner);
}

std::unique_ptr<QWidget> MakeLogWindow(QWidget* owner) {
    WriteSampleLogs();
    // constLast takes the last entry that LogChoices answers for the log directory, so that list
    // must not be empty.
    const QString today = shell::LogChoices(shell::LogDirectory()).constLast();
    return std::make_unique<ui::LogWindow>(owner, shell::LogDirectory(), today);
}

std::unique_ptr<QWidget> MakeItemOptions(QWidget* owner) {
    return std::make_unique<ui::ItemOptionsDialog>(
        owner, QStringList{QStringLiteral("Size")},
        QStringLiteral("Small | 0.00\nLarge | 2.50\nExtra Large | 3.00\n"));
}

std::unique_ptr<QWidget> MakeProductOptions(QWidget* owner) {
    return std::make_unique<ui::ProductOptionsDialog>(owner, *g_document);
}

// The main window on one tab, showing an item of the demo catalog.
Factory MainWindowAt(const char* category, const char* subCategory, const char* item, int tab) {
    // The three names are captured as pointers to literals and turned into QStrings only when the
    // shot is made.
    return [=](QWidget*) -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<ui::MainWindow>(ShotContext());
        window->ShowCatalog();
        // The names go into the window's BrowserState, and Reactivate is what acts on them
        // together with reloadCategories, so it has to come after these assignments.
        ui::BrowserState& state = window->State();
        state.categoryToSelect = QString::fromUtf8(category);
        state.subCategoryToSelect = QString::fromUtf8(subCategory);
        state.itemToSelect = QString::fromUtf8(item);
        state.reloadCategories = true;
        window->Reactivate();
        // A window without a QTabWidget named tabItem is rendered on whatever tab it opened on;
        // tab takes the values 1 and 2 in kShots.
        if (auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabItem")))
            tabs->setCurrentIndex(tab);
        return window;
    };
}

// The catalog preferences on one tab.
Factory CatalogPreferencesAt(int tab) {
    return [tab](QWidget* owner) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<ui::CatalogPreferencesDialog>(owner, *g_document);
        // Picks the first QTabWidget child of the dialog; kShots asks for pages 0 to 4.
        dialog->findChild<QTabWidget*>()->setCurrentIndex(tab);
        return dialog;
    };
}

// A sub-dialog of the catalog preferences over the catalog's own preferences.
template <typename D, typename Form, typename... Args>
Factory PreferenceShot(Form (*from)(const config::PreferencesDraft&), Args... args) {
    // Unlike DraftShot, every call builds a fresh draft from the catalog's saved preferences. The
    // extra arguments are copied into the lambda and passed after the form, such as true for the
    // initial page or an empty QString for the image settings.
    return [=](QWidget* owner) -> std::unique_ptr<QWidget> {
        return D::template Create<D>(owner, from(config::PreferencesDraft::From(g_document->Prefs())),
                                     args...);
    };
}

// The "Appearance" tab in a dialog of its own, as the preferences dialog holds it.
std::unique_ptr<QWidget> MakeAppearance(QWidget* owner) {
    // The draft is static, so the session, which is built once on the first call and refers to it,
    // keeps referring to live data; the draft is refilled from the catalog on every call.
    static config::PreferencesDraft draft;
    draft = config::PreferencesDraft::From(g_document->Prefs());
    static ui::PreferencesSession session{owner, draft, *g_document};
    auto host = std::make_unique<QDialog>(owner);
    host->setWindowTitle(QStringLiteral("Appearance"));
    // The page is parented to host, so it is destroyed with the dialog that is returned; Load runs
    // after the page is in the layout.
    auto* page = new ui::AppearancePage(session, host.get());
    (new QVBoxLayout(host.get()))->addWidget(page);
    page->Load();
    return host;
}

// Every window and dialog of the program: one line each.
const Shot kShots[] = {
    {"FrmMain", MakeMainWindow},
    {"FrmMain-options", MainWindowAt("Kitchen", "Mugs & Cups", "Harbour Mug", 1)},
    {"FrmMain-general", MainWindowAt("Kitchen", "Mugs & Cups", "Enamel Camp Mug", 2)},
    {"frmSplash", MakeAbout},
    {"frmOptions", FormShot<ui::UserPreferencesDialog>(config::UserPreferencesFrom(shell::UserSettings{}))},
    {"frmSelLog", MakeLogChooser},
    {"frmLog", MakeLogWindow},
    {"Form5", ui::BackupConfirmShot},
    {"Form6", ui::BackupProgressShot},
    {"frmGenerate", ui::GenerateWindowShot},
    {"frmPreview", ui::PreviewWindowShot},
    {"frmPublish", ui::PublishWindowShot},
    {"PublishComplete", ui::PublishCompleteShot},
    {"Form3", MakeAddName},
    {"frmRename", MakeRename},
    {"CatProperties", MakeCatProperties},
    {"frmEditOptions", MakeItemOptions},
    {"frmProductOptions", MakeProductOptions},
    {"Form2",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         // An AddItemDialog with a default NameCheck, so nothing is checked against the catalog's
         // names.
         return std::make_unique<ui::AddItemDialog>(owner, ui::NameCheck());
     }},
    {"frmMove",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         // false and the Place select the move's mode and its starting category and sub-category
         // in the demo catalog.
         return std::make_unique<ui::MoveDialog>(
             owner, *g_document, false,
             editing::Place{QStringLiteral("Kitchen"), QStringLiteral("Mugs & Cups")});
     }},
    {"frmSearch",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         // Empty Hooks: the search window is only rendered, so nothing needs to answer its
         // actions.
         return std::make_unique<ui::SearchWindow>(owner, *g_document, ui::SearchWindow::Hooks{});
     }},
    {"frmPref", CatalogPreferencesAt(0)},
    {"frmPref-preferences", CatalogPreferencesAt(1)},
    {"frmPref-appearance", CatalogPreferencesAt(2)},
    {"frmPref-cart", CatalogPreferencesAt(3)},
    {"frmPref-server", CatalogPreferencesAt(4)},
    {"frmPath",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         // The front page is index.htm in the catalog file's directory, and StorePathFrom gets an
         // empty second argument.
         const QString front = QFileInfo(g_document->Path()).dir().filePath(QStringLiteral("index.htm"));
         return ui::StorePathDialog::Create<ui::StorePathDialog>(owner,
                                                                 config::StorePathFrom(front, QString()));
     }},
    {"PrefFTP",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         const config::PublishingAdvancedForm form =
             config::PublishingAdvancedFrom(config::PreferencesDraft::From(g_document->Prefs()));
         return ui::PublishingAdvancedDialog::Create<ui::PublishingAdvancedDialog>(owner, form);
     }},
    {"prefMETA", PreferenceShot<ui::MetaTagsDialog>(config::MetaTagsFrom)},
    {"prefInitialPage", PreferenceShot<ui::InitialPageDialog>(config::InitialPageFrom, true)},
    {"prefCategory", PreferenceShot<ui::CategoryPagesDialog>(config::CategoryPagesFrom)},
    {"prefItem", PreferenceShot<ui::ItemPagesDialog>(config::ItemPagesFrom)},
    {"prefImage", PreferenceShot<ui::ImageSettingsDialog>(config::ImageSettingsFrom, QString())},
    {"PrefInternational", PreferenceShot<ui::InternationalDialog>(config::InternationalFrom)},
    {"Appearance", MakeAppearance},
    {"frmImageEdit",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<ui::ImageEditorDialog>(owner, *g_document);
     }},
    {"frmImageProperties", ui::ImagePropertiesShot},
    {"frmSelectSource", ui::ScanSourceShot},
    {"frmScan", ui::ScanShot},
    {"CartOptions",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         // ShotSession is called twice, but both calls answer the same static session.
         return ui::OrderingOptionsDialog::Create<ui::OrderingOptionsDialog>(
             owner, ui::CartOptionsFrom(ShotSession(owner).draft), ShotSession(owner));
     }},
    {"frmFinalOrder",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<ui::OrderFormListDialog>(owner, ShotSession(owner), false);
     }},
    {"frmPostOrder",
     FormShot<ui::PostOrderDialog>(config::StatementForm{QStringLiteral("Thank you for your order!")})},
    {"prefFormFields",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         return ui::OrderFieldDialog::Create<ui::OrderFieldDialog>(
             owner,
             config::OrderFieldForm{QStringLiteral("Phone"), false, QStringLiteral("15"),
                                    QStringLiteral("20"), true},
             false);
     }},
    {"PrefSalesTax",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         // The tax field names are read from the catalog, while the form comes from the shared
         // session draft.
         return ui::SalesTaxDialog::Create<ui::SalesTaxDialog>(
             owner, ui::SalesTaxFrom(ShotSession(owner).draft), config::TaxFieldNames(*g_document));
     }},
    {"PrefShipping",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<ui::ShippingDialog>(owner, ShotSession(owner));
     }},
    {"prefShippingValue",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         // The shipping range and charge are given as text, as the form holds them, with default
         // ShippingUnits.
         return ui::ShippingValueDialog::Create<ui::ShippingValueDialog>(
             owner,
             config::ShippingValueForm{QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("4.95"),
                                       false},
             config::ShippingUnits{});
     }},
    {"PrefCGIServer",
     [](QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<ui::ServerCgiDialog>(owner, ui::ServerCgiFrom(ShotSession(owner).draft));
     }},
    {"PrefSecServer", DraftShot<ui::SecureServerDialog>(&ui::SecureServerFrom)},
    {"frmMerchant", DraftShot<ui::MerchantDialog>(&ui::MerchantFrom)},
    {"frmTrivexSecure", DraftShot<ui::SecureServiceDialog>(&ui::SecureServiceFrom)},
    {"frmDecrypt",
     [](QWidget* owner) -> std::unique_ptr<QWidget> { return std::make_unique<ui::DecryptDialog>(owner); }},
};

// The demo catalog where the build makes it.
QString DefaultCatalog() {
    // STOREMILL_BUILD_DIR and STOREMILL_SOURCE_DIR are string macros joined with the path literal
    // at compile time; the copy in the build directory is used when it exists.
    const QString built = QStringLiteral(STOREMILL_BUILD_DIR "/examples/demo.smc");
    return QFileInfo::exists(built) ? built : QStringLiteral(STOREMILL_SOURCE_DIR "/examples/demo.smc");
}

// The window's contents under a plain title bar with its caption: the
// offscreen platform draws no frames, and the caption is part of the form.
QImage WithTitleBar(const QPixmap& contents, const QString& title) {
    const QFont font = QApplication::font();
    // The bar is the font's line height plus 10 pixels, so a 16-pixel line gives a 26-pixel bar
    // added above the contents.
    const int barHeight = QFontMetrics(font).height() + 10;
    QImage image(contents.width(), contents.height() + barHeight, QImage::Format_RGB32);
    // A ratio of 1 makes painter coordinates equal image pixels, which the bar and text rectangles
    // below rely on.
    image.setDevicePixelRatio(1);
    QPainter painter(&image);
    painter.fillRect(0, 0, image.width(), barHeight, QColor(0x3c, 0x4a, 0x5e));
    painter.setPen(Qt::white);
    painter.setFont(font);
    // The caption is inset 8 pixels on each side, hence width minus 16, and centred vertically in
    // the bar.
    painter.drawText(QRect(8, 0, image.width() - 16, barHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.drawPixmap(0, barHeight, contents);
    return image;
}

bool Render(QWidget& window, const QString& path) {
    window.show();
    // Processing events after show lets pending layout and paint work finish before grab reads the
    // widget.
    QApplication::processEvents();
    // Answers false when the PNG cannot be saved at path.
    return WithTitleBar(window.grab(), window.windowTitle()).save(path, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because the platform plugin is chosen at
    // construction; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The temporary directory and everything start-up writes into it are removed when home goes
    // out of scope at the end of main.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "storemill-shots: cannot make a temporary directory\n");
        return 1;
    }
    // Start-up and the main window write settings and logs to the program directory.
    qputenv("STOREMILL_HOME", QFile::encodeName(home.path()));
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders every window and dialog to PNG files."));
    parser.addHelpOption();
    const QCommandLineOption catalogOption(QStringLiteral("catalog"), QStringLiteral("The catalog to show."),
                                           QStringLiteral("CATALOG"), DefaultCatalog());
    parser.addOption(catalogOption);
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("Where the PNG files go."),
                                 QStringLiteral("[OUTDIR]"));
    parser.process(application);
    // Without OUTDIR, the images go to a shots directory beside the executable.
    const QString outDir = parser.positionalArguments().value(
        0, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shots")));
    // mkpath also succeeds when the directory already exists; any other failure stops the tool
    // before a catalog is opened.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "storemill-shots: cannot make %s\n", qPrintable(outDir));
        return 1;
    }

    // The option defaults to DefaultCatalog, and the path is made absolute before start-up and
    // Open use it.
    shell::App().catalogPath = QFileInfo(parser.value(catalogOption)).absoluteFilePath();
    // Start-up without a catalog hook sets up the program directory; the
    // catalog is opened here so that a refusal reads as the tool's own error.
    if (!shell::StartApplication(shell::StartupHooks{}))
        return 1;
    shell::Result<std::unique_ptr<store::CatalogDocument>> opened =
        store::CatalogDocument::Open(shell::App().catalogPath);
    // A false Result carries ErrorText; otherwise Value moves the document out below.
    if (!opened) {
        std::fprintf(stderr, "storemill-shots: %s\n", qPrintable(opened.ErrorText()));
        return 1;
    }
    // The document is declared before the inner block, so it outlives owner and every shot window
    // destroyed in that block.
    const std::unique_ptr<store::CatalogDocument> document = std::move(opened).Value();
    g_document = document.get();

    int status = 0;
    {
        // One main window, shown behind every shot and passed to each factory as owner.
        ui::MainWindow owner{ShotContext()};
        owner.ShowCatalog();
        owner.show();
        for (const Shot& shot : kShots) {
            // Each shot's window is destroyed at the end of its pass through the loop, before the
            // next one is made.
            const std::unique_ptr<QWidget> window = shot.make(&owner);
            const QString path =
                QDir(outDir).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
            if (Render(*window, path)) {
                std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
            } else {
                std::fprintf(stderr, "storemill-shots: cannot write %s\n", qPrintable(path));
                // A failed write sets the exit status to 1, but the remaining shots are still
                // rendered.
                status = 1;
            }
        }
    }
    return status;
}
