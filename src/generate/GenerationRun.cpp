// The generation run step by step: its run-wide values, error handler and
// progress, the steps of GenerateCatalog, and GenerationRun over them.

#include "GenerationRun.h"

#include "Generator.h"
#include "PageFiles.h"
#include "PageMarkup.h"
#include "RunPrompt.h"
#include "ServerItemList.h"
#include "ServerScripts.h"
#include "TextConvert.h"

#include "imaging/Imaging.h"
#include "shell/AppState.h"
#include "shell/Desktop.h"
#include "shell/Events.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "store/CatalogDocument.h"
#include "store/Preferences.h"
#include "store/Queries.h"
#include "store/Schema.h"
#include "store/StoreAddress.h"
#include "store/TemplateSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <future>
#include <new>

namespace storemill::generate {

namespace {

void MakeDirectory(const QString& directory) {
    if (!shell::FileExists(true, directory))
        throw RunError(kErrorPathFileAccess,
                       QStringLiteral("Path/File access error (creating directory ") + directory + u')');
}

bool OlderOrOtherSize(const QFileInfo& copy, const QFileInfo& original) {
    return copy.lastModified() < original.lastModified() || copy.size() != original.size();
}

// The file in images/ a button graphic preference names: the file part of
// its value, or the set's standard graphic when it is blank.
QString ButtonFile(const store::Preferences& prefs, store::Pref field, const char* standard) {
    const QString file = shell::GetFilePart(prefs.Text(field).trimmed());
    return file.isEmpty() ? QString::fromLatin1(standard) : file;
}

// Only pictures a browser shows go into images/: a template set comes from
// elsewhere and must not carry any other file of the merchant's into the
// published store.
bool IsStoreGraphic(const QString& path) {
    if (imaging::IsWebImage(path))
        return true;
    shell::WriteLog(QStringLiteral("The template file ") + path +
                        QStringLiteral(" is not a GIF, JPEG or PNG image and is not copied to the store"),
                    shell::LogLevel::ErrorsOnly);
    return false;
}

std::optional<QString> TextOrNull(const store::Preferences& prefs, store::Pref field) {
    if (prefs.IsNull(field))
        return std::nullopt;
    return prefs.Text(field);
}

} // namespace

// ---------------------------------------------------------------------------
// The run's error handler, progress and messages

Generator::Generator(store::CatalogDocument& document, RunOptions options, shell::ProgressObserver* observer)
    : m_db(document.Db()), m_prefsRecord(document.Prefs()), m_document(document),
      m_options(std::move(options)), m_observer(observer) {
    m_outcome.compactSearchForm = m_options.compactSearchForm;
}

Generator::~Generator() {
    // Reads beside the run that it never took up stop at their next row.
    *m_sideReadsStop = true;
}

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

PageWriter& Generator::PageWriterOfRun() {
    if (!m_pageWriter)
        m_pageWriter = std::make_unique<PageWriter>(kPagesQueued, kBytesQueued);
    return *m_pageWriter;
}

void Generator::TakeWrittenPages() {
    if (!m_pageWriter)
        return;
    for (PageWriter::Written& page : m_pageWriter->TakeWritten()) {
        if (m_manifestOn)
            m_manifest.Record(page.path, page.inputs, page.content, nullptr, page.stamp);
        if (page.item >= 0)
            m_changedDone.push_back(page.item);
    }
}

void Generator::FinishPageWrites() {
    if (!m_pageWriter)
        return;
    for (;;) {
        try {
            m_pageWriter->Finish();
            TakeWrittenPages();
            return;
        } catch (const RunError& e) {
            TakeWrittenPages();
            if (!HandleError(e.Number(), e.Description())) {
                m_pageWriter->Drop();
                TakeWrittenPages();
                return;
            }
        }
    }
}

bool Generator::HandleError(int number, const QString& description) {
    ++m_outcome.errors;
    const QString n = QString::number(number);
    shell::WriteLog(QStringLiteral("Storemill HTML Generation ERROR: ") + n + QStringLiteral(".  ") +
                        description,
                    shell::LogLevel::ErrorsOnly);
    shell::Message question;
    question.text =
        QStringLiteral("Storemill HTML Generation error: ") + n + u' ' + description +
        QStringLiteral(".  Would you like to attempt to recover and continue with HTML generation?");
    question.title = QStringLiteral("Error");
    question.icon = shell::Icon::Warning;
    question.buttons = shell::Buttons::YesNo;
    question.defaultAnswer = shell::Answer::Yes;
    // Unattended, one bad photograph must not cost the rest of the store.
    question.safeAnswer = shell::Answer::Yes;
    if (AskDuringRun(m_observer, question) == shell::Answer::Yes)
        return true;
    m_abort = true;
    m_endRun = true;
    return false;
}

void Generator::Report(const QString& text, const QString& title, shell::Icon icon) {
    ++m_outcome.errors;
    TellDuringRun(m_observer, text, title, icon);
}

void Generator::UpdateProgress() {
    if (m_observer) {
        shell::ProgressState progress;
        progress.counter = m_progressCounter;
        progress.total = m_progressTotal;
        progress.percent = shell::ProgressPercent(m_progressCounter, m_progressTotal);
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
    // A verbose run writes a line or more per page.
    const shell::LogSession log;
    m_abort = false;
    m_endRun = false;
    m_outcome.completed = false;
    RunSteps();
    FinishPageWrites();
    if (m_manifestOn)
        m_manifest.Save(m_outcome.completed);
    // What the run kept of every page and item goes while the items' marks
    // may still be being cleared beside it, rather than after; a manifest
    // a run that ended early never took up is read to its end first.
    if (m_manifestLoad.valid())
        m_manifestLoad.wait();
    m_manifest.Clear();
    std::vector<ListedItem>().swap(m_listed);
    m_listedIndex = {};
    m_itemsByCategory = {};
    m_itemsBySubCategory = {};
    m_listingsLoaded = false;
    // Pages already written keep their flags cleared, whatever ended the run.
    try {
        FlushItemFlags();
        if (std::exchange(m_forcedUpdateFlushed, false))
            m_prefsRecord.Reload();
    } catch (const std::exception&) {
        HandleCurrentException();
    }
}

void Generator::RunSteps() {
    // 1. Run-wide values.
    if (!RunStep([&] { ComputeRunValues(); }))
        return;
    // A store front page named like a page of the run's own would be lost
    // to it: nothing is written for such a catalog.
    if (const std::optional<shell::Failure> problem = StoreFrontPageProblem(m_prefs.htmlFile)) {
        Report(problem->message, problem->title, problem->icon);
        m_abort = true;
        return;
    }
    // The listings and option rows of a big catalog take a while to read
    // and digest: that goes on beside the steps up to the counting, which
    // takes it up.
    StartLoadingListings();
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
    // 14. Skeleton texts, META block, navigation bars (and the favicon they link to).
    if (!RunStep([&] { WriteFavicon(); }))
        return;
    if (!RunStep([&] {
            ReadSkeletons();
            OpenManifest();
        }))
        return;
    if (m_collectItemList && !RunStep([&] { WriteScriptPageFrame(); }))
        return;
    // 15. The store front, which builds every other page. Meanwhile the old
    // item files are looked for, which the run removes at its end.
    if (!m_options.preview && m_listingsLoaded)
        StartStaleItemScan();
    const bool built = RunStep([&] { BuildStoreFront(); });
    // The connection that read listings ahead is done.
    if (m_listingAhead.valid())
        m_listingAhead.wait();
    m_listingAhead = {};
    m_aheadDb.reset();
    FinishPageWrites();
    if (!built || m_endRun)
        return;
    const bool siteMap = !m_options.preview && !m_abort;
    std::vector<SiteMapListing> siteMapListings;
    if (siteMap && !RunStep([&] { siteMapListings = SiteMapListings(); }))
        return;
    // The items' marks are cleared through a connection of their own while
    // the run writes the site map and the item list and removes stale pages.
    // The clearing keeps this connection from reading the catalog until it is
    // done, so what the site map and the removal ask of the catalog is read
    // first, and an item list read from the catalog is written first.
    if (!m_options.preview && !m_abort && !(m_collectItemList && m_outcome.errors > 0)) {
        ReadKeptListings();
        StartFlushingItemFlags();
    }
    if (siteMap && !RunStep([&] { WriteSiteMap(siteMapListings); }))
        return;
    // The server's item list: what the listings showed, unless a builder was
    // cut short by an error; then it is read from the catalog instead.
    if (m_collectItemList && !m_abort) {
        const QString cgiBin = m_storeDirectory + QStringLiteral("cgi-bin/");
        if (!RunStep([&] {
                if (m_outcome.errors == 0)
                    WriteItemList();
                else
                    WriteServerItemList(m_db, cgiBin);
            }))
            return;
    }
    // 16. The end of the run.
    FinishRun();
}

void Generator::ComputeRunValues() {
    using store::Pref;
    const store::Preferences& p = m_prefsRecord;
    RunPreferences& r = m_prefs;
    auto text = [&](Pref field) { return p.Text(field); };
    auto flag = [&](Pref field) { return p.Bool(field); };
    auto number = [&](Pref field) { return p.Int(field); };

    r.htmlFile = text(Pref::HTMLFile).trimmed();
    r.storeName = text(Pref::StoreName);
    r.publishPathToCatalogHtml = text(Pref::PublishPathToCatalogHTML);
    r.serverPathToHtml = text(Pref::ServerPathToHTML);
    r.serverUrlToHtml = text(Pref::ServerURLToHTML);
    r.serverUrlToCatalogCgi = text(Pref::ServerURLToCatalogCGI);
    r.serverUrlToSecureCgi = text(Pref::ServerURLToSecureCGI);
    r.serverScriptName = text(Pref::ServerScriptName);
    r.popupStorefrontHeader = text(Pref::PopUpTextStorefrontHeader);
    r.popupCategoryHeader = text(Pref::PopUpTextCategoryHeader);
    r.popupSubCategoryHeader = text(Pref::PopUpTextSubCategoryHeader);
    r.popupProductHeader = text(Pref::PopUpTextProductHeader);
    r.marginUseTop = flag(Pref::MarginUseTop);
    r.marginUseLeft = flag(Pref::MarginUseLeft);
    r.marginTop = number(Pref::MarginTop);
    r.marginLeft = number(Pref::MarginLeft);
    r.colorBackground = static_cast<long>(number(Pref::ColorBackground));
    r.colorText = static_cast<long>(number(Pref::ColorText));
    r.colorLink = static_cast<long>(number(Pref::ColorLink));
    r.colorAlink = static_cast<long>(number(Pref::ColorAlink));
    r.colorVlink = static_cast<long>(number(Pref::ColorVlink));
    r.metaDescription = text(Pref::PreferencesMETADescription);
    r.metaKeywords = text(Pref::PreferencesMETAKeywords);
    // Catalogs saved before these settings came lack them: their defaults hold.
    const auto flagOr = [&](Pref field) {
        return p.Has(field) && !p.IsNull(field) ? p.Bool(field)
                                                : store::PrefInfo(field).defaultValue.toBool();
    };
    const auto textOr = [&](Pref field) {
        return p.Has(field) && !p.IsNull(field) ? p.Text(field)
                                                : store::PrefInfo(field).defaultValue.toString();
    };
    r.showCreatedByBadge = flagOr(Pref::PreferencesShowCreatedByBadge);
    r.addProgramKeywords = flagOr(Pref::PreferencesAddProgramKeywords);
    r.language = textOr(Pref::InternationalLanguage).trimmed();
    r.currencyCode =
        CurrencyCode(textOr(Pref::InternationalCurrencyCode), text(Pref::InternationalCurrencySymbol));
    r.imagesStoreFrontHeader = text(Pref::ImagesStoreFrontHeader);
    r.imagesStoreFrontBackground = text(Pref::ImagesStoreFrontBackground);
    r.imagesCategoryHeader = text(Pref::ImagesCategoryHeader);
    r.imagesCategoryBackground = text(Pref::ImagesCategoryBackground);
    r.imagesSubCategoryHeader = text(Pref::ImagesSubCategoryHeader);
    r.imagesSubCategoryBackground = text(Pref::ImagesSubCategoryBackground);
    r.imagesProductHeader = text(Pref::ImagesProductHeader);
    r.imagesProductBackground = text(Pref::ImagesProductBackground);
    r.imagesProductNew = text(Pref::ImagesProductNew);
    r.buttonAddCart = ButtonFile(p, Pref::ImagesAddCart, "addcart.gif");
    r.buttonAddCartLarge = ButtonFile(p, Pref::ImagesAddToCartLarge, "addcartlg.gif");
    r.buttonViewCart = ButtonFile(p, Pref::ImagesViewCart, "viewcart.gif");
    r.buttonCheckOut = ButtonFile(p, Pref::ImagesCheckOut, "checkout.gif");
    r.buttonStoreFront = ButtonFile(p, Pref::ImagesReturnToStoreFront, "gostorefront.gif");
    r.textLabelSize = text(Pref::TextLabelSize);
    r.textDescriptionSize = text(Pref::TextDescriptionSize);
    r.orderEnabled = flag(Pref::OrderEnabled);
    r.orderUseCookies = flag(Pref::OrderUseCookies);
    r.displaySearchForm = flag(Pref::PreferencesDisplaySearchForm);
    r.searchFormVertical = flag(Pref::PreferencesSearchFormOrientationVertical);
    r.searchFormStatement = text(Pref::PreferencesSearchFormStatement);
    r.orderInitialFormStatement = text(Pref::OrderInitialFormStatement);
    r.orderFormStatement = text(Pref::OrderFormStatement);
    r.orderFormSubmitThankYou = text(Pref::OrderFormSubmitThankYou);
    r.proceedWithOrderText = text(Pref::InternationalProceedWithOrderText);
    r.submitOrderText = text(Pref::InternationalSubmitOrderText);
    r.categoryDisplayFormat = text(Pref::PreferencesCategoryDisplayFormat);
    r.subcategoryDisplayFormat = text(Pref::PreferencesSubcategoryDisplayFormat);
    r.numberOfColumns = number(Pref::PreferencesNumberOfColumns);
    r.numberOfSubcatColumns = number(Pref::PreferencesNumberOfSubcatColumns);
    r.storefrontCatDescription = flag(Pref::PreferencesStorefrontCatDescription);
    r.catpageSubcatDescription = flag(Pref::PreferencesCatpageSubcatDescription);
    r.sortCatsAlphabetically = flag(Pref::PreferencesSortCatsAlphabetically);
    r.sortSubCatsAlphabetically = flag(Pref::PreferencesSortSubCatsAlphabetically);
    r.welcomeMessage = TextOrNull(p, Pref::PreferencesWelcomeMessage);
    r.navVertical = flag(Pref::PreferencesNavVertical);
    r.displayThumbnail = flag(Pref::PreferencesDisplayThumbnail);
    r.displaySkuOnCategoryPages = flag(Pref::PreferencesDisplaySKUOnCategoryPages);
    r.displayWeightOnCategoryPages = flag(Pref::PreferencesDisplayWeightOnCategoryPages);
    r.displaySku = flag(Pref::PreferencesDisplaySku);
    r.displayWeight = flag(Pref::PreferencesDisplayWeight);
    r.resampleItemImages = flag(Pref::PreferencesResampleItemImages);
    r.forceItemPageUpdate = flag(Pref::PreferencesForceItemPageUpdate);
    r.weightText = text(Pref::InternationalWeightText);
    r.currencySymbol = text(Pref::InternationalCurrencySymbol);
    r.symbolAfterValue = flag(Pref::InternationalSymbolAfterValue);
    r.thumbnailMaxWidth = static_cast<int>(number(Pref::PreferencesItemThumbnailMaxWidth));
    r.thumbnailMaxHeight = static_cast<int>(number(Pref::PreferencesItemThumbnailMaxHeight));
    r.imageMaxWidth = static_cast<int>(number(Pref::PreferencesItemImageMaxWidth));
    r.imageMaxHeight = static_cast<int>(number(Pref::PreferencesItemImageMaxHeight));

    m_themeDirectory = shell::AddPathSeparator(m_document.ThemeDirectory());
    m_sortField = m_document.SortField().isEmpty() ? store::ItemSortField(1) : m_document.SortField();
    m_storeDirectory = shell::AddPathSeparator(shell::GetDirectoryPart(r.htmlFile));
    m_imagesDirectory = m_storeDirectory + QStringLiteral("images/");
    const QString extension = store::PageExtension(p.Value(Pref::HTMLFile));
    m_extension = m_options.preview ? u'~' + extension : extension;
    m_frontFileName = shell::GetFilePart(r.htmlFile);

    m_catalogUrlPath = store::ComputeCatalogUrlPath(r.publishPathToCatalogHtml, r.serverPathToHtml);
    m_catalogBaseUrl = shell::AddSlash(r.serverUrlToHtml.trimmed()) + m_catalogUrlPath;
    m_orderActionUrl =
        r.orderUseCookies
            ? QString(shell::AddSlash(r.serverUrlToCatalogCgi.trimmed()) + r.serverScriptName).trimmed()
            : r.serverScriptName.trimmed();
    m_scriptServed = r.orderEnabled && !r.orderUseCookies && !m_options.preview;
    m_webAddress = r.serverUrlToHtml.trimmed().isEmpty() || m_options.preview ? QString() : m_catalogBaseUrl;
    m_siteName = PlainAttributeText(r.storeName);
    m_bodyMargins.clear();
    if (r.marginUseTop)
        m_bodyMargins +=
            QStringLiteral("TOPMARGIN=\"") + QString::number(r.marginTop) + QStringLiteral("\" ");
    if (r.marginUseLeft)
        m_bodyMargins +=
            QStringLiteral("LEFTMARGIN=\"") + QString::number(r.marginLeft) + QStringLiteral("\" ");
}

void Generator::StartRun() {
    const QString store = m_prefs.storeName;
    if (m_options.preview) {
        shell::WriteLog(QStringLiteral("Begining HTML preview for catalog \" ") + store +
                            QStringLiteral(" \""),
                        shell::LogLevel::Terse);
        if (!m_prefs.htmlFile.isEmpty() && QFileInfo(m_prefs.htmlFile).isFile()) {
            const QString parked = m_storeDirectory + QStringLiteral("~pindex.tmp");
            RemoveFile(parked);
            if (!QFile::rename(m_prefs.htmlFile, parked))
                throw RunError(kErrorPathFileAccess, QStringLiteral("Path/File access error (renaming ") +
                                                         m_prefs.htmlFile + QStringLiteral(" to ") + parked +
                                                         u')');
            m_outcome.frontPageParked = true;
        }
    } else {
        shell::WriteLog(QStringLiteral("Begining HTML generation for catalog \" ") + store +
                            QStringLiteral(" \""),
                        shell::LogLevel::Terse);
    }
}

bool Generator::PrepareStoreDirectory() {
    if (!m_storeDirectory.isEmpty() && shell::FileExists(true, m_storeDirectory))
        return true;
    Report(
        QStringLiteral("The specified path to the initial catalog page is invalid, please check the catalog "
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
        if (!IsStoreGraphic(source))
            continue;
        const QString copy = m_imagesDirectory + name;
        const QFileInfo copyInfo(copy);
        if (!copyInfo.isFile()) {
            shell::WriteLog(QStringLiteral("Copying template file ") + name + QStringLiteral(" to ") + copy,
                            shell::LogLevel::Verbose);
            CopyFileReplacing(source, copy);
        } else if (OlderOrOtherSize(copyInfo, QFileInfo(source))) {
            shell::WriteLog(QStringLiteral("Template file ") + name +
                                QStringLiteral(" is out-of-date, updating to ") + copy,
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
    using store::Pref;
    static const Pref kGraphics[] = {
        Pref::ImagesStoreFrontHeader,
        Pref::ImagesStoreFrontBackground,
        Pref::ImagesCategoryHeader,
        Pref::ImagesCategoryBackground,
        Pref::ImagesSubCategoryHeader,
        Pref::ImagesSubCategoryBackground,
        Pref::ImagesProductHeader,
        Pref::ImagesProductBackground,
        Pref::ImagesProductNew,
        Pref::ImagesAddCart,
        Pref::ImagesAddToCartLarge,
        Pref::ImagesViewCart,
        Pref::ImagesReturnToStoreFront,
        Pref::ImagesCheckOut,
        Pref::ImagesGoTop,
    };
    for (const Pref preference : kGraphics) {
        const QString graphic = m_prefsRecord.Text(preference).trimmed();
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
        } else if (QDir::cleanPath(graphic).startsWith(QDir::cleanPath(m_themeDirectory) + u'/') &&
                   !IsStoreGraphic(graphic)) {
            // A file of the template set itself (a graphic in one of its
            // folders); the merchant's own pictures are theirs to choose.
            continue;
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
                   QStringLiteral(
                       " directory, the specified path to the initial catalog page is invalid, please "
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
    context.compactSearchForm = m_outcome.compactSearchForm;
    context.observer = m_observer;
    context.beforeCatalogWrite = [this] { FinishSideReads(); };
    context.progress = [this](int done, int total, const QString& status) {
        m_progressCounter = done;
        m_progressTotal = total;
        m_status = status;
        UpdateProgress();
    };
    if (!PrepareServerScripts(m_db, m_prefsRecord, context)) {
        ++m_outcome.errors;
        m_abort = true;
        m_endRun = true;
        return false;
    }
    // The item list is written after the pages, from what the listings showed.
    m_collectItemList = true;
    return true;
}

void Generator::CountRecords() {
    // The manifest of a big store takes a while to read: it is read beside
    // the catalog, and OpenManifest takes it up.
    if (!m_options.preview && !m_manifestLoad.valid())
        m_manifestLoad = std::async(std::launch::async, [this] { LoadManifest(); });
    // So is the old item list, which a listing the manifest vouches for
    // takes its lines from (when the manifest vouches for the file too).
    if (!m_options.preview && m_collectItemList && !m_itemListLoad.valid())
        m_itemListLoad =
            std::async(std::launch::async, [cgiBin = QString(m_storeDirectory + QStringLiteral("cgi-bin/"))] {
                return ReadServerItemListLines(cgiBin);
            });

    const auto count = [&](const store::SqlQuery& query) {
        const std::optional<store::Row> row = m_db.QueryFirst(
            {QStringLiteral("SELECT count(*) AS [n] FROM (") + query.sql + u')', query.params});
        return row ? static_cast<int>(row->Int(QStringLiteral("n"))) : 0;
    };
    LoadListings();
    // Each listing reads the option rows of its own items. Made once the
    // reads beside are done: they would hold the writing up.
    store::EnsureItemOptionsIndex(m_db);
    const int items = static_cast<int>(m_listed.size());
    const int subCategories = count(store::EnabledSubCategories());
    m_categories = ReadCategories();
    m_progressTotal = items + subCategories + static_cast<int>(m_categories.size());
    m_progressCounter = 1;
}

void Generator::ReadSkeletons() {
    const QString& banner = PageBannerText();
    const auto skeleton = [&](const char* name, QStringList tags) {
        tags << kHeadExtrasTag << kPageHeadingTag;
        return PageTemplate(banner +
                                WithPageLanguage(ReadTextFile(m_themeDirectory + QString::fromLatin1(name)),
                                                 m_prefs.language),
                            std::move(tags));
    };
    m_skeletonsRead = false;
    m_indexPage = skeleton("index.dat",
                           {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                            QStringLiteral("<!-- Welcome Data -->"), QStringLiteral("<!-- GHeader Data -->"),
                            QStringLiteral("<!-- Search Data -->"), QStringLiteral("<!-- Category Data -->"),
                            QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")});
    m_catPage = skeleton(
        "cat.dat", {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                    QStringLiteral("<!-- Welcome Data -->"), QStringLiteral("<!-- GHeader Data -->"),
                    QStringLiteral("<!-- CategoryPage Data -->"), QStringLiteral("<!-- Navigation Data -->"),
                    QStringLiteral("<!-- CategoryPage Title -->"), QStringLiteral("%%page%%")});
    m_subcatPage =
        skeleton("subcat.dat",
                 {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                  QStringLiteral("<!-- Welcome Data -->"), QStringLiteral("<!-- SubCategoryPage Data -->"),
                  QStringLiteral("<!-- GHeader Data -->"), QStringLiteral("<!-- SubCategoryPage Title -->"),
                  QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")});
    m_itemPage = skeleton("item.dat",
                          {QStringLiteral("<!-- Body Data -->"), QStringLiteral("<!-- Head Data -->"),
                           QStringLiteral("<!-- ItemPage Data -->"), QStringLiteral("<!-- GHeader Data -->"),
                           QStringLiteral("<!-- ItemPage Title -->"),
                           QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")});
    m_metaKeywords = MetaKeywords();
    m_metaBlock = MetaBlock(m_prefs.metaDescription);
    m_itemsDescribeThemselves = m_itemPage.Text().contains(kHeadExtrasTag);
    m_navFront = NavigationBar(PageKind::Front);
    m_navRoot = NavigationBar(PageKind::Category);
    m_navItem = NavigationBar(PageKind::Item);
    m_skeletonsRead = true;
}

void Generator::OpenManifest() {
    m_manifestOn = !m_options.preview;
    if (!m_manifestOn)
        return;
    // Everything that goes into every page: the program that builds them
    // (any new build may build them differently), the locale numbers are
    // written in, every preference, the skeletons and the pieces made from
    // them.
    InputDigest run;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    run.Add(program.filePath()).Add(program.size());
    run.Add(static_cast<qint64>(program.lastModified().toMSecsSinceEpoch()));
    run.Add(QLocale::system().name());
    const store::Row& record = m_prefsRecord.Record();
    const QStringList names = record.Names();
    // The forcing mark is not one of them: a run clears it, and while it is
    // set no page is taken from the manifest.
    const QString force = store::PrefInfo(store::Pref::PreferencesForceItemPageUpdate).name;
    for (int i = 0; i < record.Size(); ++i) {
        if (names[i].compare(force, Qt::CaseInsensitive) != 0)
            run.Add(names[i]).Add(record.At(i));
    }
    for (const PageTemplate* skeleton : {&m_indexPage, &m_catPage, &m_subcatPage, &m_itemPage})
        run.Add(skeleton->Text());
    for (const QString* piece : {&m_sortField, &m_themeDirectory, &m_storeDirectory, &m_extension,
                                 &m_catalogBaseUrl, &m_orderActionUrl, &m_metaBlock, &m_fullSearchForm,
                                 &m_navFront, &m_navRoot, &m_navItem, &m_outcome.compactSearchForm})
        run.Add(*piece);
    run.Add(static_cast<qint64>(m_scriptServed));
    m_runInputs = run.Value();

    if (m_manifestLoad.valid())
        m_manifestLoad.get();
    else
        LoadManifest();
    // An old item list the manifest does not vouch for is of no use: its
    // lines are not kept for the run.
    if (m_itemListLoad.valid() &&
        !m_manifest.Vouches(ServerItemListPath(m_storeDirectory + QStringLiteral("cgi-bin/")),
                            kItemListInputs))
        m_itemListLoad.get();
}

void Generator::LoadManifest() {
    const QString directory = shell::App().appDir + QStringLiteral("manifests/");
    QDir().mkpath(directory);
    m_manifest.Load(directory + QString::number(DigestOf(m_storeDirectory.toUtf8()), 16) +
                        QStringLiteral(".manifest"),
                    m_storeDirectory);
    m_manifest.CheckFiles();
}

quint64 Generator::ItemPageInputs(const CategoryRow& category, const SubCategoryRow* subCategory,
                                  const ListedItem& item) const {
    return ItemPageInputs(ItemPageListingInputs(category, subCategory), item);
}

quint64 Generator::ItemPageListingInputs(const CategoryRow& category,
                                         const SubCategoryRow* subCategory) const {
    InputDigest digest(m_runInputs);
    digest.Add(category.counter).Add(category.name);
    if (subCategory)
        digest.Add(subCategory->counter).Add(subCategory->name);
    else
        digest.Add(qint64{-1});
    return digest.Value();
}

quint64 Generator::ItemPageInputs(quint64 listingInputs, const ListedItem& item) {
    return InputDigest(listingInputs)
        .Add(static_cast<qint64>(item.digest))
        .Add(static_cast<qint64>(item.optionsDigest))
        .Value();
}

quint64 Generator::ListingInputs(const CategoryRow& category, const SubCategoryRow* subCategory,
                                 const Listing& listing) const {
    InputDigest digest(m_runInputs);
    const auto add = [&](const auto& row) {
        digest.Add(row.counter).Add(row.name).Add(row.description);
        digest.Add(row.welcome ? *row.welcome : QString()).Add(static_cast<qint64>(row.welcome.has_value()));
        digest.Add(static_cast<qint64>(row.labelAsNew));
    };
    add(category);
    if (subCategory)
        add(*subCategory);
    else
        digest.Add(qint64{-1});
    // The items, in any order: their fields (the sort field among them)
    // decide the order in which the listing shows them.
    quint64 items = 0;
    for (const int index : listing.items) {
        const ListedItem& item = m_listed[static_cast<size_t>(index)];
        items += InputDigest()
                     .Add(item.counter)
                     .Add(static_cast<qint64>(item.digest))
                     .Add(static_cast<qint64>(item.optionsDigest))
                     .Value();
    }
    digest.Add(static_cast<qint64>(listing.items.size())).Add(static_cast<qint64>(items));
    return digest.Value();
}

void Generator::FinishRun() {
    if (m_prefs.forceItemPageUpdate && !m_options.preview && !m_abort && !m_forcedUpdateFlushed) {
        RunStep([&] {
            // The marks being cleared through the other connection go first:
            // two connections cannot write at once.
            FlushItemFlags();
            m_prefsRecord.BeginEdit();
            m_prefsRecord.Set(store::Pref::PreferencesForceItemPageUpdate, false);
            m_prefsRecord.Update();
        });
        if (m_endRun)
            return;
    }
    if (!m_options.preview && !m_abort) {
        RunStep([&] { RemoveStalePages(); });
        if (m_endRun)
            return;
    }
    m_outcome.completed = !m_abort;
}

namespace {

// Clears the marks of the items whose pages are on disk, in one transaction;
// with forcedUpdate also the mark that had every item page written again.
void ClearItemMarks(store::Database& db, std::vector<qint64>& changed, std::vector<qint64>& imageChanged,
                    bool forcedUpdate = false) {
    store::Transaction transaction(db);
    // One statement per mark, whatever the number of items: the counters go
    // in as one JSON array.
    const auto clear = [&](const char* field, std::vector<qint64>& ids) {
        if (ids.empty())
            return;
        db.Execute(QStringLiteral("UPDATE [products] SET [%1] = 0 WHERE [Counter] IN "
                                  "(SELECT value FROM json_each(?))")
                       .arg(QString::fromLatin1(field)),
                   {store::CountersJson(ids)});
        ids.clear();
    };
    clear("changed", changed);
    clear("Image Changed", imageChanged);
    if (forcedUpdate)
        store::Preferences::WriteField(db, store::Pref::PreferencesForceItemPageUpdate, false);
    transaction.Commit();
}

} // namespace

void Generator::StartFlushingItemFlags() {
    // A big store has a mark to clear on every item, which rewrites most of
    // the catalog file: that goes on through a connection of its own while
    // the run writes its lists. Another connection sees only what this one
    // has committed, so an open transaction keeps the clearing for the end.
    if ((m_changedDone.empty() && m_imageChangedDone.empty()) || m_db.InTransaction())
        return;
    std::unique_ptr<store::Database> db;
    try {
        db = std::make_unique<store::Database>(m_db.Path(), store::Database::Mode::ReadWrite,
                                               store::Database::Users::OneThread);
        // It runs at the run's peak of memory: a small page cache, whose
        // changed pages go to the file early. Below 2 MB each spill of the
        // cache syncs the journal once more, and the clearing takes longer.
        db->Execute(QStringLiteral("PRAGMA cache_size = -2048"));
    } catch (const store::DatabaseError&) {
        return; // cleared at the end of the run instead
    }
    // Every item page written again, the mark that asked for it goes with
    // the items' marks, and the run does not wait for them to clear it.
    m_forcedUpdateFlushed = m_prefs.forceItemPageUpdate;
    m_flagsFlush =
        std::async(std::launch::async, [db = std::move(db), changed = std::exchange(m_changedDone, {}),
                                        imageChanged = std::exchange(m_imageChangedDone, {}),
                                        forced = m_forcedUpdateFlushed]() mutable {
            ClearItemMarks(*db, changed, imageChanged, forced);
        });
}

void Generator::FlushItemFlags() {
    if (m_flagsFlush.valid())
        std::exchange(m_flagsFlush, {}).get();
    if (m_changedDone.empty() && m_imageChangedDone.empty())
        return;
    ClearItemMarks(m_db, m_changedDone, m_imageChangedDone);
}

// ---------------------------------------------------------------------------
// GenerationRun

GenerationRun::GenerationRun(store::CatalogDocument& document, RunOptions options,
                             shell::ProgressObserver* observer)
    : m(std::make_unique<Generator>(document, std::move(options), observer)) {}
GenerationRun::~GenerationRun() = default;

void GenerationRun::GenerateCatalog() {
    m->GenerateCatalog();
}
void GenerationRun::Cancel() {
    m->Cancel();
}
bool GenerationRun::Aborted() const {
    return m->Aborted();
}
bool GenerationRun::Completed() const {
    return m->Outcome().completed;
}
int GenerationRun::ErrorCount() const {
    return m->Outcome().errors;
}
QString GenerationRun::StoreDirectory() const {
    return m->StoreDirectory();
}
QString GenerationRun::PageExtension() const {
    return m->PageExtension();
}
QString GenerationRun::FrontPagePath() const {
    return m->FrontPagePath();
}
QString GenerationRun::CatalogUrlPath() const {
    return m->CatalogUrlPath();
}
QString GenerationRun::CatalogBaseUrl() const {
    return m->CatalogBaseUrl();
}
QString GenerationRun::OrderActionUrl() const {
    return m->OrderActionUrl();
}
bool GenerationRun::ScriptServed() const {
    return m->ScriptServed();
}
bool GenerationRun::FrontPageParked() const {
    return m->Outcome().frontPageParked;
}
QString GenerationRun::CompactSearchForm() const {
    return m->Outcome().compactSearchForm;
}
int GenerationRun::PagesWritten() const {
    return m->Outcome().pagesWritten;
}
int GenerationRun::PagesUpToDate() const {
    return m->Outcome().pagesUpToDate;
}
int GenerationRun::ImagesWritten() const {
    return m->Outcome().imagesWritten;
}
int GenerationRun::PagesFromManifest() const {
    return m->Outcome().pagesFromManifest;
}

} // namespace storemill::generate
