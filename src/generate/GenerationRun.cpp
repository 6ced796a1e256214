#include "GenerationRun.h"

#include "Generator.h"
#include "NumberFormat.h"
#include "PageFiles.h"
#include "ServerScripts.h"

#include "shell/AppState.h"
#include "shell/Desktop.h"
#include "shell/Events.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Settings.h"
#include "shell/Version.h"
#include "store/CatalogDocument.h"
#include "store/Preferences.h"
#include "store/Queries.h"
#include "store/StoreAddress.h"
#include "store/TemplateSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <new>

namespace storemill::generate {

namespace {

QString& CompactSearchForm() {
    static QString form; // kept from the last run that built it
    return form;
}

// "1.50": the major number, ".", then the minor and revision numbers written together.
QString BannerVersion() {
    return QString::number(shell::kVersionMajor) + u'.' + QString::number(shell::kVersionMinor) +
           QString::number(shell::kVersionRevision);
}

} // namespace

const QString& PageBannerText() {
    static const QString banner =
        QStringLiteral("<!-- ************************************************* -->\r\n") +
        QStringLiteral("<!--  Catalog Created by Trivex Storemill v") + BannerVersion() +
        QStringLiteral("       -->\r\n") +
        QStringLiteral("<!--        The Ultimate Online Catalog Tool           -->\r\n") +
        QStringLiteral("<!--        https://storemill.example/                 -->\r\n") +
        QStringLiteral("<!--        Made with Storemill, online catalog tool   -->\r\n") +
        QStringLiteral("<!-- ************************************************* -->\r\n") +
        QStringLiteral("\r\n\r\n\r\n");
    return banner;
}

QString ReadTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RunError(kErrorPathFileAccess,
                       QStringLiteral("Path/File access error (reading ") + path + QStringLiteral(": ") +
                           file.errorString() + u')');
    return QString::fromUtf8(file.readAll());
}

namespace {

void MakeDirectory(const QString& directory) {
    if (!shell::FileExists(true, directory))
        throw RunError(kErrorPathFileAccess,
                       QStringLiteral("Path/File access error (creating directory ") + directory + u')');
}

bool OlderOrOtherSize(const QFileInfo& copy, const QFileInfo& original) {
    return copy.lastModified() < original.lastModified() || copy.size() != original.size();
}

std::optional<QString> TextOrNull(const store::Preferences& prefs, const QString& name) {
    if (prefs.IsNull(name))
        return std::nullopt;
    return prefs.Text(name);
}

} // namespace

// ---------------------------------------------------------------------------
// The run's error handler, progress and messages

Generator::Generator(RunOptions options, RunObserver* observer) : m_options(options), m_observer(observer) {}

template <typename Step> bool Generator::RunStep(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
        HandleCurrentException();
    }
    return !m_endRun;
}

bool Generator::HandleCurrentException() {
    try {
        throw;
    } catch (const RunError& e) {
        return HandleError(e.Number(), e.Description());
    } catch (const store::DatabaseError& e) {
        return HandleError(e.Code(), e.Message());
    } catch (const std::bad_alloc&) {
        return HandleError(7, QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        return HandleError(5, QString::fromLocal8Bit(e.what()));
    }
}

bool Generator::HandleError(int number, const QString& description) {
    ++m_errors;
    const QString n = QString::number(number);
    shell::WriteLog(QStringLiteral("Storemill HTML Generation ERROR: ") + n + QStringLiteral(".  ") + description,
                    shell::LogLevel::ErrorsOnly);
    shell::Message question;
    question.text = QStringLiteral("Storemill HTML Generation error: ") + n + u' ' + description +
                    QStringLiteral(".  Would you like to attempt to recover and continue with HTML generation?");
    question.title = QStringLiteral("Error");
    question.icon = shell::Icon::Warning;
    question.buttons = shell::Buttons::YesNo;
    question.defaultAnswer = shell::Answer::Yes;
    // Unattended, one bad photograph must not cost the rest of the store.
    question.safeAnswer = shell::Answer::Yes;
    if (shell::Prompt().Ask(question) == shell::Answer::Yes)
        return true;
    m_abort = true;
    m_endRun = true;
    return false;
}

void Generator::Report(const QString& text, const QString& title, shell::Icon icon) {
    ++m_errors;
    shell::ShowMessage(text, title, icon);
}

void Generator::UpdateProgress() {
    if (m_observer) {
        RunProgress progress;
        progress.counter = m_progressCounter;
        progress.total = m_progressTotal;
        progress.percent = shell::ProgressPercent(m_progressCounter, m_progressTotal);
        progress.whiteText =
            m_progressTotal > 0 && static_cast<double>(m_progressCounter) / m_progressTotal > 0.48;
        progress.status = m_status;
        m_observer->Progress(progress);
    }
    // A window repaints and sees its Cancel button when events are processed
    // a few dozen times a second; doing it for every one of ten thousand
    // pages would cost more than some of the pages.
    if (!m_eventClock.isValid() || m_eventClock.elapsed() >= 15) {
        shell::PumpEvents();
        m_eventClock.start();
    }
    if (m_observer && m_observer->CancelRequested())
        m_abort = true;
}

// ---------------------------------------------------------------------------
// GenerateCatalog

void Generator::GenerateCatalog() {
    m_abort = false;
    m_endRun = false;
    m_completed = false;
    RunSteps();
    // Pages already written keep their flags cleared, whatever ended the run.
    try {
        FlushItemFlags();
    } catch (const std::exception&) {
        HandleCurrentException();
    }
}

void Generator::RunSteps() {
    // 1. Run-wide values.
    if (!RunStep([&] { ComputeRunValues(); }))
        return;
    // 2. The start line; a preview parks the real store front page.
    if (!RunStep([&] { StartRun(); }))
        return;
    // 3. The store directory.
    bool directoryReady = false;
    if (!RunStep([&] { directoryReady = PrepareStoreDirectory(); }) || !directoryReady)
        return;
    // 4. items/ and images/ (5, the image limits, came with the preferences).
    if (!RunStep([&] {
            MakeDirectory(m_storeDirectory + QStringLiteral("items/"));
            MakeDirectory(m_imagesDirectory);
        }))
        return;
    // 6. to 8. Branding icon, template files, template graphics.
    if (!RunStep([&] { CheckBrandingIcon(); }))
        return;
    if (!RunStep([&] { CopyTemplateFiles(); }))
        return;
    if (!RunStep([&] { CopyTemplateGraphics(); }))
        return;
    // 9. The four page skeletons must be there.
    bool skeletons = true;
    if (!RunStep([&] { skeletons = CheckSkeletons(); }) || !skeletons)
        return;
    // 10. Search forms.
    if (!RunStep([&] { BuildSearchForms(); }))
        return;
    // 11. Server directories and scripts.
    bool serverReady = true;
    if (!RunStep([&] { serverReady = PrepareOrderDirectoriesAndScripts(); }) || !serverReady)
        return;
    if (m_abort)
        return;
    // 12. Counting.
    if (!RunStep([&] { CountRecords(); }))
        return;
    // 13. Order-form pages.
    bool orderForms = true;
    if (!RunStep([&] { orderForms = BuildOrderFormPages(); }) || !orderForms)
        return;
    // 14. Skeleton texts, META block, navigation bars.
    if (!RunStep([&] { ReadSkeletons(); }))
        return;
    // 15. The store front, which builds every other page.
    if (!RunStep([&] { BuildStoreFront(); }))
        return;
    // The server's item list: what the listings showed, unless a builder was
    // cut short by an error; then it is read from the catalog instead.
    if (m_collectItemList && !m_abort) {
        const QString cgiBin = m_storeDirectory + QStringLiteral("cgi-bin/");
        if (!RunStep([&] {
                if (m_errors == 0)
                    WriteServerItemListLines(cgiBin, m_itemListLines);
                else
                    WriteServerItemList(cgiBin);
            }))
            return;
    }
    // 16. The end of the run.
    FinishRun();
}

void Generator::ComputeRunValues() {
    store::Preferences& p = store::CatalogPreferences();
    store::CatalogDocument& session = store::OpenDocument();
    RunPreferences& r = m_prefs;
    auto text = [&](const char* name) { return p.Text(QString::fromLatin1(name)); };
    auto flag = [&](const char* name) { return p.Bool(QString::fromLatin1(name)); };
    auto number = [&](const char* name) { return p.Int(QString::fromLatin1(name)); };

    r.htmlFile = text("HTML File").trimmed();
    r.storeName = text("store name");
    r.publishPathToCatalogHtml = text("publish path to catalog html");
    r.serverPathToHtml = text("server path to html");
    r.serverUrlToHtml = text("server url to html");
    r.serverUrlToCatalogCgi = text("Server URL To Catalog CGI");
    r.serverUrlToSecureCgi = text("Server URL To Secure CGI");
    r.serverScriptName = text("Server Script Name");
    r.popupStorefrontHeader = text("Popup Text Storefront Header");
    r.popupCategoryHeader = text("Popup Text Category Header");
    r.popupSubCategoryHeader = text("Popup Text SubCategory Header");
    r.popupProductHeader = text("Popup Text Product Header");
    r.marginUseTop = flag("Margin Use Top");
    r.marginUseLeft = flag("Margin Use Left");
    r.marginTop = number("margin top");
    r.marginLeft = number("margin left");
    r.colorBackground = static_cast<long>(number("color background"));
    r.colorText = static_cast<long>(number("color text"));
    r.colorLink = static_cast<long>(number("color link"));
    r.colorAlink = static_cast<long>(number("color alink"));
    r.colorVlink = static_cast<long>(number("color vlink"));
    r.metaDescription = text("Preferences META description");
    r.metaKeywords = text("Preferences META keywords");
    r.imagesStoreFrontHeader = text("Images Store Front Header");
    r.imagesStoreFrontBackground = text("Images Store Front Background");
    r.imagesCategoryHeader = text("Images Category Header");
    r.imagesCategoryBackground = text("Images Category Background");
    r.imagesSubCategoryHeader = text("Images Sub Category Header");
    r.imagesSubCategoryBackground = text("Images Sub Category Background");
    r.imagesProductHeader = text("Images Product Header");
    r.imagesProductBackground = text("Images Product Background");
    r.imagesProductNew = text("Images Product New");
    r.textLabelSize = text("Text Label Size");
    r.textDescriptionSize = text("Text Description Size");
    r.orderEnabled = flag("Order Enabled");
    r.orderUseCookies = flag("Order Use Cookies");
    r.displaySearchForm = flag("Preferences Display Search Form");
    r.searchFormVertical = flag("Preferences Search Form Orientation Vertical");
    r.searchFormStatement = text("Preferences Search Form Statement");
    r.orderInitialFormStatement = text("Order Initial Form Statement");
    r.orderFormStatement = text("Order Form Statement");
    r.orderFormSubmitThankYou = text("Order Form Submit Thank You");
    r.proceedWithOrderText = text("International Proceed With Order Text");
    r.submitOrderText = text("International Submit Order Text");
    r.categoryDisplayFormat = text("Preferences category display format");
    r.subcategoryDisplayFormat = text("Preferences Subcategory display format");
    r.numberOfColumns = number("Preferences number of columns");
    r.numberOfSubcatColumns = number("Preferences number of subcat columns");
    r.storefrontCatDescription = flag("Preferences storefront cat description");
    r.catpageSubcatDescription = flag("Preferences catpage subcat description");
    r.sortCatsAlphabetically = flag("Preferences Sort Cats Alphabetically");
    r.sortSubCatsAlphabetically = flag("Preferences Sort Sub Cats Alphabetically");
    r.welcomeMessage = TextOrNull(p, QStringLiteral("Preferences Welcome Message"));
    r.navVertical = flag("Preferences NavVertical");
    r.displayThumbnail = flag("Preferences display thumbnail");
    r.displaySkuOnCategoryPages = flag("Preferences display sku on category pages");
    r.displayWeightOnCategoryPages = flag("Preferences display weight on category pages");
    r.displaySku = flag("Preferences display sku");
    r.displayWeight = flag("Preferences display weight");
    r.resampleItemImages = flag("Preferences resample item images");
    r.forceItemPageUpdate = flag("Preferences force item page update");
    r.weightText = text("International Weight Text");
    r.currencySymbol = text("International currency symbol");
    r.symbolAfterValue = flag("International Symbol After Value");
    r.thumbnailMaxWidth = static_cast<int>(number("Preferences item thumbnail max width"));
    r.thumbnailMaxHeight = static_cast<int>(number("Preferences item thumbnail max height"));
    r.imageMaxWidth = static_cast<int>(number("Preferences item image  max width"));
    r.imageMaxHeight = static_cast<int>(number("Preferences item image  max height"));

    m_themeDirectory = shell::AddPathSeparator(session.ThemeDirectory());
    m_sortField = session.SortField().isEmpty() ? store::ItemSortField(1) : session.SortField();
    m_storeDirectory = shell::AddPathSeparator(shell::GetDirectoryPart(r.htmlFile));
    m_imagesDirectory = m_storeDirectory + QStringLiteral("images/");
    const QString extension = store::PageExtension(p.Value(QStringLiteral("HTML File")));
    m_extension = m_options.preview ? u'~' + extension : extension;
    m_frontFileName = shell::GetFilePart(r.htmlFile);

    m_catalogUrlPath = store::ComputeCatalogUrlPath(r.publishPathToCatalogHtml, r.serverPathToHtml);
    m_catalogBaseUrl = shell::AddSlash(r.serverUrlToHtml.trimmed()) + m_catalogUrlPath;
    m_orderActionUrl =
        r.orderUseCookies
            ? QString(shell::AddSlash(r.serverUrlToCatalogCgi.trimmed()) + r.serverScriptName).trimmed()
            : r.serverScriptName.trimmed();
    m_scriptServed = r.orderEnabled && !r.orderUseCookies && !m_options.preview;
    m_bodyMargins.clear();
    if (r.marginUseTop)
        m_bodyMargins += QStringLiteral("TOPMARGIN=\"") + QString::number(r.marginTop) + QStringLiteral("\" ");
    if (r.marginUseLeft)
        m_bodyMargins += QStringLiteral("LEFTMARGIN=\"") + QString::number(r.marginLeft) + QStringLiteral("\" ");
}

void Generator::StartRun() {
    const QString store = m_prefs.storeName;
    if (m_options.preview) {
        shell::WriteLog(QStringLiteral("Begining HTML preview for catalog \" ") + store + QStringLiteral(" \""),
                        shell::LogLevel::Terse);
        if (!m_prefs.htmlFile.isEmpty() && QFileInfo(m_prefs.htmlFile).isFile()) {
            const QString parked = m_storeDirectory + QStringLiteral("~pindex.tmp");
            RemoveFile(parked);
            if (!QFile::rename(m_prefs.htmlFile, parked))
                throw RunError(kErrorPathFileAccess, QStringLiteral("Path/File access error (renaming ") +
                                                         m_prefs.htmlFile + QStringLiteral(" to ") + parked + u')');
            m_frontPageParked = true;
        }
    } else {
        shell::WriteLog(QStringLiteral("Begining HTML generation for catalog \" ") + store + QStringLiteral(" \""),
                        shell::LogLevel::Terse);
    }
}

bool Generator::PrepareStoreDirectory() {
    if (!m_storeDirectory.isEmpty() && shell::FileExists(true, m_storeDirectory))
        return true;
    Report(QStringLiteral("The specified path to the initial catalog page is invalid, please check the catalog "
                          "preferences."),
           QStringLiteral("Invalid Drive Specification"), shell::Icon::Stop);
    return false;
}

void Generator::CheckBrandingIcon() {
    shell::WriteLog(QStringLiteral("Checking branding icon..."), shell::LogLevel::Terse);
    const QString icon = m_imagesDirectory + QStringLiteral("stmill.gif");
    const QString logo = shell::App().appDir + QStringLiteral("stmlogo.dat");
    const QString missing = QStringLiteral("Unable to locate critical file, please re-install Storemill.");
    const QFileInfo iconInfo(icon);
    const QFileInfo logoInfo(logo);
    if (!iconInfo.isFile()) {
        if (logoInfo.isFile()) {
            shell::WriteLog(QStringLiteral("Branding icon not found, updating icon graphic"),
                            shell::LogLevel::Verbose);
            CopyFileReplacing(logo, icon);
        } else {
            Report(missing, QStringLiteral("Missing File"), shell::Icon::Warning);
            shell::WriteLog(missing, shell::LogLevel::ErrorsOnly);
        }
        return;
    }
    if (!logoInfo.isFile()) {
        Report(missing, QStringLiteral("Missing File"), shell::Icon::Warning);
        return;
    }
    if (OlderOrOtherSize(iconInfo, logoInfo)) {
        shell::WriteLog(QStringLiteral("Branding icon dates or sizes do not match, updating icon graphic"),
                        shell::LogLevel::Verbose);
        CopyFileReplacing(logo, icon);
    }
}

void Generator::CopyTemplateFiles() {
    QStringList names = QDir(m_themeDirectory).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString extension = shell::GetExtension(name).toLower();
        if (extension == u"dat" || extension == u"ini")
            continue;
        const QString source = m_themeDirectory + name;
        const QString copy = m_imagesDirectory + name;
        const QFileInfo copyInfo(copy);
        if (!copyInfo.isFile()) {
            shell::WriteLog(QStringLiteral("Copying template file ") + name + QStringLiteral(" to ") + copy,
                            shell::LogLevel::Verbose);
            CopyFileReplacing(source, copy);
        } else if (OlderOrOtherSize(copyInfo, QFileInfo(source))) {
            shell::WriteLog(QStringLiteral("Template file ") + name + QStringLiteral(" is out-of-date, updating to ") +
                                copy,
                            shell::LogLevel::Verbose);
            CopyFileReplacing(source, copy);
        } else {
            shell::WriteLog(QStringLiteral("Comparing template file ") + name + QStringLiteral(" to ") + copy,
                            shell::LogLevel::Verbose);
            if (!FilesEqual(source, copy)) {
                shell::WriteLog(QStringLiteral("Comparison of ") + name + QStringLiteral(" to ") + copy +
                                    QStringLiteral(" complete, updating template file."),
                                shell::LogLevel::Verbose);
                CopyFileReplacing(source, copy);
            }
        }
    }
}

void Generator::CopyTemplateGraphics() {
    shell::WriteLog(QStringLiteral("Checking template graphic files..."), shell::LogLevel::Terse);
    static const char* const kGraphics[] = {
        "Images Store Front Header",  "Images Store Front Background", "images Category Header",
        "Images Category Background", "Images Sub Category Header",    "Images Sub Category Background",
        "Images Product Header",      "Images Product Background",     "Images Product New",
        "Images Add Cart",            "Images Add To Cart Large",      "Images View Cart",
        "Images Return To Store Front", "Images Check Out",            "Images GoTop",
    };
    store::Preferences& p = store::CatalogPreferences();
    for (const char* preference : kGraphics) {
        const QString graphic = p.Text(QString::fromLatin1(preference)).trimmed();
        // A bare file name is a file of the template set, copied with it.
        if (graphic.isEmpty() || shell::HasNoPathSeparator(graphic))
            continue;
        const QString copy = m_imagesDirectory + shell::GetFilePart(graphic);
        const QFileInfo graphicInfo(graphic);
        const QFileInfo copyInfo(copy);
        if (!graphicInfo.isFile()) {
            Report(QStringLiteral("Unable to locate template graphic file ") + graphic +
                       QStringLiteral(", please check the catalog preferences."),
                   QStringLiteral("Missing Template File"), shell::Icon::Warning);
            shell::WriteLog(QStringLiteral("Unable to locate template graphic file ") + graphic +
                                QStringLiteral(" please check catalog preferences"),
                            shell::LogLevel::ErrorsOnly);
        } else if (!copyInfo.isFile()) {
            shell::WriteLog(QStringLiteral("Graphics does not exists, copying graphic file ") + graphic +
                                QStringLiteral(" to ") + copy,
                            shell::LogLevel::Verbose);
            CopyFileReplacing(graphic, copy);
        } else if (OlderOrOtherSize(copyInfo, graphicInfo)) {
            shell::WriteLog(QStringLiteral("Dates or sizes do not match, copying graphic file ") + graphic +
                                QStringLiteral(" to ") + copy,
                            shell::LogLevel::Verbose);
            CopyFileReplacing(graphic, copy);
        } else {
            shell::WriteLog(QStringLiteral("Comparing graphic ") + graphic + QStringLiteral(" to ") + copy,
                            shell::LogLevel::Verbose);
            if (!FilesEqual(graphic, copy)) {
                shell::WriteLog(QStringLiteral("Comparison of ") + graphic + QStringLiteral(" to ") + copy +
                                    QStringLiteral(" complete, updating graphic file."),
                                shell::LogLevel::Verbose);
                CopyFileReplacing(graphic, copy);
            }
        }
    }
}

bool Generator::CheckSkeletons() {
    for (const char* name : {"index.dat", "cat.dat", "subcat.dat", "item.dat"}) {
        const QString file = QString::fromLatin1(name);
        if (QFileInfo(m_themeDirectory + file).isFile())
            continue;
        const QString text = QStringLiteral("Unable to continue, the template file ") + file +
                             QStringLiteral(" is missing, please check your catalog preferences.");
        shell::WriteLog(text, shell::LogLevel::ErrorsOnly);
        Report(text, QStringLiteral("Template File Missing"), shell::Icon::Warning);
        return false;
    }
    return true;
}

bool Generator::PrepareOrderDirectoriesAndScripts() {
    if (!m_prefs.orderEnabled)
        return true;
    for (const char* name : {"admin", "carts", "cgi-bin"}) {
        const QString directory = m_storeDirectory + QString::fromLatin1(name) + u'/';
        if (shell::FileExists(true, directory))
            continue;
        Report(QStringLiteral("Error creating ") + QString::fromLatin1(name) +
                   QStringLiteral(" directory, the specified path to the initial catalog page is invalid, please "
                                  "check the catalog preferences."),
               QStringLiteral("Invalid Drive Specification"), shell::Icon::Stop);
        return false;
    }
    if (m_options.preview)
        return true;
    ScriptContext context;
    context.storeDirectory = m_storeDirectory;
    context.pageExtension = m_extension;
    context.catalogBaseUrl = m_catalogBaseUrl;
    context.compactSearchForm = CompactSearchForm();
    context.progress = [this](int done, int total, const QString& status) {
        m_progressCounter = done;
        m_progressTotal = total;
        m_status = status;
        UpdateProgress();
    };
    if (!PrepareServerScripts(context)) {
        ++m_errors;
        m_abort = true;
        m_endRun = true;
        return false;
    }
    // The item list is written after the pages, from what the listings showed.
    m_collectItemList = true;
    return true;
}

void Generator::CountRecords() {
    store::Database& db = store::CatalogDatabase();
    auto count = [&](const store::SqlQuery& query) {
        const std::optional<store::Row> row =
            db.QueryFirst({QStringLiteral("SELECT count(*) AS [n] FROM (") + query.sql + u')', query.params});
        return row ? static_cast<int>(row->Int(QStringLiteral("n"))) : 0;
    };
    const int items = count(store::EnabledItems(m_sortField));
    const int subCategories = count(store::EnabledSubCategories());
    m_categories.clear();
    const store::RecordSet categories = db.Query(store::EnabledCategories(m_prefs.sortCatsAlphabetically));
    m_categories.reserve(categories.size());
    for (const store::Row& row : categories) {
        CategoryRow c;
        c.counter = row.Int(QStringLiteral("Counter"));
        c.name = row.Text(QStringLiteral("Category"));
        c.description = row.Text(QStringLiteral("Description"));
        if (!row.IsNull(QStringLiteral("Welcome")))
            c.welcome = row.Text(QStringLiteral("Welcome"));
        c.labelAsNew = row.Bool(QStringLiteral("Label As New"));
        m_categories.push_back(std::move(c));
    }
    m_progressTotal = items + subCategories + static_cast<int>(m_categories.size());
    m_progressCounter = 1;

    // What the listings read of an item: every field but the photograph itself,
    // whose bytes are fetched only when a picture has to be made from it.
    QStringList columns;
    for (const QString& column : db.ColumnNames(QStringLiteral("products"))) {
        if (column.compare(u"Photo", Qt::CaseInsensitive) != 0)
            columns << store::QuoteName(column);
    }
    columns << QStringLiteral("length([Photo]) AS [Photo Size]");
    m_itemColumns = columns.join(QStringLiteral(", "));
}

void Generator::ReadSkeletons() {
    const QString& banner = PageBannerText();
    const auto skeleton = [&](const char* name, QStringList tags) {
        return PageTemplate(banner + ReadTextFile(m_themeDirectory + QString::fromLatin1(name)), std::move(tags));
    };
    m_skeletonsRead = false;
    m_indexPage = skeleton("index.dat", {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                                         QStringLiteral("<!-- Welcome Data -->"),
                                         QStringLiteral("<!-- GHeader Data -->"),
                                         QStringLiteral("<!-- Search Data -->"),
                                         QStringLiteral("<!-- Category Data -->"),
                                         QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")});
    m_catPage = skeleton("cat.dat", {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                                     QStringLiteral("<!-- Welcome Data -->"), QStringLiteral("<!-- GHeader Data -->"),
                                     QStringLiteral("<!-- CategoryPage Data -->"),
                                     QStringLiteral("<!-- Navigation Data -->"),
                                     QStringLiteral("<!-- CategoryPage Title -->"), QStringLiteral("%%page%%")});
    m_subcatPage = skeleton("subcat.dat",
                            {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                             QStringLiteral("<!-- Welcome Data -->"), QStringLiteral("<!-- SubCategoryPage Data -->"),
                             QStringLiteral("<!-- GHeader Data -->"), QStringLiteral("<!-- SubCategoryPage Title -->"),
                             QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")});
    m_itemPage = skeleton("item.dat", {QStringLiteral("<!-- Body Data -->"), QStringLiteral("<!-- Head Data -->"),
                                       QStringLiteral("<!-- ItemPage Data -->"),
                                       QStringLiteral("<!-- GHeader Data -->"),
                                       QStringLiteral("<!-- ItemPage Title -->"),
                                       QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")});
    m_metaBlock = QStringLiteral("<META NAME=\"Description\" CONTENT=\"") + m_prefs.metaDescription +
                  QStringLiteral("\">") + kCrLf + QStringLiteral("<META NAME=\"KEYWORDS\" CONTENT=\"") +
                  m_prefs.metaKeywords +
                  QStringLiteral(",e-commerce, web catalog, shopping cart, online catalog software, Storemill\">") +
                  kCrLf;
    m_navFront = NavigationBar(PageKind::Front);
    m_navRoot = NavigationBar(PageKind::Category);
    m_navItem = NavigationBar(PageKind::Item);
    m_skeletonsRead = true;
}

void Generator::FinishRun() {
    if (m_prefs.forceItemPageUpdate && !m_options.preview && !m_abort) {
        RunStep([&] {
            store::Preferences& p = store::CatalogPreferences();
            p.BeginEdit();
            p.Set(QStringLiteral("Preferences force item page update"), false);
            p.Update();
        });
        if (m_endRun)
            return;
    }
    if (!m_options.preview && !m_abort) {
        RunStep([&] { RemoveStalePages(); });
        if (m_endRun)
            return;
    }
    m_completed = !m_abort;
}

void Generator::FlushItemFlags() {
    if (m_changedDone.empty() && m_imageChangedDone.empty())
        return;
    store::Database& db = store::CatalogDatabase();
    store::Transaction transaction(db);
    const auto clear = [&](const char* field, std::vector<qint64>& ids) {
        constexpr size_t kBatch = 500;
        for (size_t from = 0; from < ids.size(); from += kBatch) {
            const size_t to = std::min(ids.size(), from + kBatch);
            QString sql = QStringLiteral("UPDATE [products] SET [%1] = 0 WHERE [Counter] IN (")
                              .arg(QString::fromLatin1(field));
            QVariantList params;
            for (size_t i = from; i < to; ++i) {
                sql += i == from ? QStringLiteral("?") : QStringLiteral(",?");
                params << ids[i];
            }
            sql += u')';
            db.Execute(sql, params);
        }
        ids.clear();
    };
    clear("changed", m_changedDone);
    clear("Image Changed", m_imageChangedDone);
    transaction.Commit();
}

// ---------------------------------------------------------------------------
// Fragments shared by the builders

QString Generator::ImagePrefix(PageKind kind) const {
    if (m_scriptServed)
        return m_catalogBaseUrl + QStringLiteral("images/");
    return kind == PageKind::Item ? QStringLiteral("../images/") : QStringLiteral("images/");
}

QString Generator::BodyTag(PageKind kind) const {
    std::optional<QString>& cached = m_bodyTags[static_cast<size_t>(kind)];
    if (!cached)
        cached = MakeBodyTag(kind);
    return *cached;
}

QString Generator::MakeBodyTag(PageKind kind) const {
    const RunPreferences& r = m_prefs;
    QString background;
    switch (kind) {
    case PageKind::Front: background = r.imagesStoreFrontBackground; break;
    case PageKind::Category: background = r.imagesCategoryBackground; break;
    case PageKind::SubCategory: background = r.imagesSubCategoryBackground; break;
    case PageKind::Item: background = r.imagesProductBackground; break;
    }
    return QStringLiteral("<BODY ") + m_bodyMargins + QStringLiteral("BACKGROUND=\"") + ImagePrefix(kind) +
           shell::GetFilePart(background) + QStringLiteral("\" BGCOLOR=\"#") + store::ColorToHex(r.colorBackground) +
           QStringLiteral("\" TEXT=\"#") + store::ColorToHex(r.colorText) + QStringLiteral("\" LINK=\"#") +
           store::ColorToHex(r.colorLink) + QStringLiteral("\" ALINK=\"#") + store::ColorToHex(r.colorAlink) +
           QStringLiteral("\" VLINK=\"#") + store::ColorToHex(r.colorVlink) + QStringLiteral("\">");
}

QString Generator::HeaderGraphic(PageKind kind, const QString& popup) const {
    const RunPreferences& r = m_prefs;
    QString header;
    switch (kind) {
    case PageKind::Front: header = r.imagesStoreFrontHeader; break;
    case PageKind::Category: header = r.imagesCategoryHeader; break;
    case PageKind::SubCategory: header = r.imagesSubCategoryHeader; break;
    case PageKind::Item: header = r.imagesProductHeader; break;
    }
    if (header.trimmed().isEmpty())
        return QString();
    return QStringLiteral("<IMG SRC=\"") + ImagePrefix(kind) + shell::GetFilePart(header) + QStringLiteral("\" Alt=\"") +
           popup + QStringLiteral("\">");
}

QString Generator::NewIcon(PageKind kind) const {
    if (m_prefs.imagesProductNew.trimmed().isEmpty())
        return QString();
    return QStringLiteral(" <img src=\"") + ImagePrefix(kind) + shell::GetFilePart(m_prefs.imagesProductNew) +
           QStringLiteral("\">");
}

QString Generator::StoreFrontFooterIcon(PageKind kind) const {
    if (!shell::Settings().showStMillIcon)
        return QString();
    return QStringLiteral("<img src=\"") + ImagePrefix(kind) +
           QStringLiteral("stmill.gif\" ALT=\" Created by Trivex Storemill \" ALIGN=\"RIGHT\" BORDER=\"0\">");
}

QString Generator::PageLink(const QString& page) const {
    if (m_scriptServed)
        return QStringLiteral("<A HREF=\"") + m_prefs.serverScriptName + QStringLiteral("?cart_id=&page=") + page +
               QStringLiteral("\">");
    return QStringLiteral("<A HREF=\"") + page + QStringLiteral("\">");
}

DotContext Generator::Dots(PageKind kind) const {
    DotContext dots;
    dots.oneLevelDown = kind == PageKind::Item;
    if (m_scriptServed)
        dots.scriptServedBaseUrl = m_catalogBaseUrl;
    return dots;
}

QString Generator::NavigationBar(PageKind kind) const {
    const bool item = kind == PageKind::Item;
    const bool front = kind == PageKind::Front;
    const bool root = !item && !front;
    const QString br = m_prefs.navVertical ? QStringLiteral("<BR>") : QString();
    QString bar = kCrLf + QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\"><TR>"
                                         "<TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">");
    if (m_options.preview) {
        const QString up = item ? QStringLiteral("../") : QString();
        bar += kCrLf + QStringLiteral("<IMG SRC=\"") + up + QStringLiteral("images/viewcart.gif\" BORDER=\"0\">") + br;
        if (!front)
            bar += kCrLf + QStringLiteral("<IMG SRC=\"") + up +
                   QStringLiteral("images/gostorefront.gif\" BORDER=\"0\">") + br;
        bar += kCrLf + QStringLiteral("<A HREF=\"") + up + QStringLiteral("initialorderform") + m_extension +
               QStringLiteral("\"><IMG SRC=\"") + up + QStringLiteral("images/checkout.gif\" BORDER=\"0\"></A>") + br;
    } else {
        const QString p = !m_prefs.orderUseCookies ? m_catalogBaseUrl : (item ? QStringLiteral("../") : QString());
        bar += kCrLf + QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl + QStringLiteral("\">");
        if (!m_prefs.orderUseCookies)
            bar += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"cart_id\" VALUE=\"%%cart_id%%\">");
        bar += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"page\" VALUE=\"%%page%%\">");
        bar += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"") + p +
               QStringLiteral("images/viewcart.gif\" NAME=\"modify_cart_button\" VALUE=\"View Cart Contents\" "
                              "BORDER=\"0\">") +
               br;
        if (!front)
            bar += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"") + p +
                   QStringLiteral("images/gostorefront.gif\" NAME=\"return_to_frontpage_button\" VALUE=\"Return To "
                                  "StoreFront\" BORDER=\"0\">") +
                   br;
        bar += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"") + p +
               QStringLiteral("images/checkout.gif\" NAME=\"order_form_button\" VALUE=\"Check Out Now\" "
                              "BORDER=\"0\"></form>") +
               (root ? br : QString());
    }
    bar += kCrLf + (item ? QStringLiteral("</TD></TR></TABLE>") : QStringLiteral("</CENTER></TD></TR></TABLE>"));
    return bar;
}

QString Generator::PriceText(double price) const {
    if (m_prefs.symbolAfterValue)
        return FormatMoney(price) + u' ' + m_prefs.currencySymbol;
    return m_prefs.currencySymbol + FormatMoney(price);
}

QByteArray Generator::Page(const PageTemplate& skeleton, const std::vector<std::optional<QString>>& values,
                           PageKind kind) const {
    return skeleton.Fill(values, Dots(kind)).toUtf8();
}

// ---------------------------------------------------------------------------
// GenerationRun

GenerationRun::GenerationRun(RunOptions options, RunObserver* observer)
    : m(std::make_unique<Generator>(options, observer)) {}
GenerationRun::~GenerationRun() = default;

void GenerationRun::GenerateCatalog() { m->GenerateCatalog(); }
void GenerationRun::Cancel() { m->m_abort = true; }
bool GenerationRun::Aborted() const { return m->m_abort; }
bool GenerationRun::Completed() const { return m->m_completed; }
int GenerationRun::ErrorCount() const { return m->m_errors; }
QString GenerationRun::StoreDirectory() const { return m->m_storeDirectory; }
QString GenerationRun::PageExtension() const { return m->m_extension; }
QString GenerationRun::FrontPagePath() const { return m->m_prefs.htmlFile; }
QString GenerationRun::CatalogUrlPath() const { return m->m_catalogUrlPath; }
QString GenerationRun::CatalogBaseUrl() const { return m->m_catalogBaseUrl; }
QString GenerationRun::OrderActionUrl() const { return m->m_orderActionUrl; }
bool GenerationRun::ScriptServed() const { return m->m_scriptServed; }
bool GenerationRun::FrontPageParked() const { return m->m_frontPageParked; }
int GenerationRun::PagesWritten() const { return m->m_pagesWritten; }
int GenerationRun::PagesUpToDate() const { return m->m_pagesUpToDate; }
int GenerationRun::ImagesWritten() const { return m->m_imagesWritten; }

// ---------------------------------------------------------------------------
// The commands

bool PreferencesReadyForRun(bool* openPreferences) {
    if (openPreferences)
        *openPreferences = false;
    if (store::CatalogPreferences().Bool(QStringLiteral("Preferences Set")))
        return true;
    const shell::Answer answer = shell::AskQuestion(
        QStringLiteral("Before you can generate HTML you must update the preferences for this catalog, would you "
                       "like to display the catalog preferences now?"),
        QStringLiteral("Preferences Setup Required"), shell::Buttons::YesNo, shell::Icon::Question);
    if (openPreferences)
        *openPreferences = answer == shell::Answer::Yes;
    return false;
}

namespace {

RunResult RunCommand(bool preview, RunObserver* observer) {
    RunResult result;
    result.preview = preview;
    if (preview)
        shell::SuspendImageProperties(true);
    if (!PreferencesReadyForRun(&result.openPreferences)) {
        result.aborted = true;
        return result;
    }
    if (!preview)
        shell::SuspendImageProperties(true);
    result.started = true;
    GenerationRun run(RunOptions{preview}, observer);
    run.GenerateCatalog();
    result.aborted = run.Aborted();
    result.completed = run.Completed();
    result.errors = run.ErrorCount();
    result.pagesWritten = run.PagesWritten();
    result.pagesUpToDate = run.PagesUpToDate();
    result.imagesWritten = run.ImagesWritten();
    result.frontPageParked = run.FrontPageParked();
    result.storeDirectory = run.StoreDirectory();
    result.pageExtension = run.PageExtension();
    result.frontPagePath = run.FrontPagePath();
    return result;
}

// Deletes the files matching pattern in directory; failures are logged.
void RemoveMatching(const QString& directory, const QString& pattern) {
    const QDir dir(directory);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        if (!QFile::remove(dir.filePath(name)))
            shell::WriteLog(QStringLiteral("Unable to delete preview file ") + dir.filePath(name),
                            shell::LogLevel::ErrorsOnly);
    }
}

} // namespace

RunResult GenerateStore(RunObserver* observer) { return RunCommand(false, observer); }

RunResult GeneratePreview(RunObserver* observer) { return RunCommand(true, observer); }

void CleanUpPreview(const RunResult& preview) {
    if (!preview.started || !preview.preview || preview.storeDirectory.isEmpty())
        return;
    const QString d = preview.storeDirectory;
    const QString parked = d + QStringLiteral("~pindex.tmp");
    if (QFileInfo(parked).isFile()) {
        QFile::remove(preview.frontPagePath);
        if (!QFile::rename(parked, preview.frontPagePath))
            shell::WriteLog(QStringLiteral("Unable to restore the store front page ") + preview.frontPagePath +
                                QStringLiteral(" from ") + parked,
                            shell::LogLevel::ErrorsOnly);
    } else if (!preview.frontPageParked) {
        // There was no store front page before the preview: the preview's own
        // would link to pages that are about to go.
        QFile::remove(preview.frontPagePath);
    }
    QFile::remove(d + QStringLiteral("searchresults") + preview.pageExtension);
    const QString pattern = QStringLiteral("*") + preview.pageExtension; // "*~.htm"
    RemoveMatching(d, pattern);
    RemoveMatching(d + QStringLiteral("items/"), pattern);
}

int OpenPreviewInBrowser(const RunResult& preview) {
    QString directory = preview.storeDirectory;
    if (directory.size() > 1 && directory.endsWith(u'/'))
        directory.chop(1);
    return shell::ShellOpen(preview.frontPagePath, directory);
}

QString PreviewCompleteText(const QString& htmlFile) {
    return QStringLiteral("Preview complete! If your web browser does not automatically start in a few seconds you "
                          "can double click on the file ") +
           htmlFile +
           QStringLiteral(".  When viewing the preview, please keep in mind that some features including some "
                          "shopping cart functions and final order processing will not be operational until the "
                          "catalog is posted to a server. When you have completed viewing the preview click 'Done' "
                          "below to return to Storemill.");
}

QString LastCompactSearchForm() { return CompactSearchForm(); }

QString& CompactSearchFormOfRuns() { return CompactSearchForm(); }

} // namespace storemill::generate
