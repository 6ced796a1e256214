#pragma once

// The inside of a generation run: its run-wide values and the page builders.
// Only the files of the generation run include this header; everything else
// goes through GenerationRun.h.

#include "CounterIndex.h"
#include "GenerationRun.h"
#include "NoCaseKey.h"
#include "PageFiles.h"
#include "PageManifest.h"
#include "PageTemplate.h"
#include "PageWriter.h"
#include "ServerItemList.h"
#include "Workers.h"

#include "imaging/Imaging.h"
#include "shell/Progress.h"
#include "shell/Prompter.h"
#include "store/Database.h"
#include "store/Preferences.h"
#include "store/Rows.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace storemill::store {
struct CatalogSession;
} // namespace storemill::store

namespace storemill::generate {

inline const QString kCrLf = QStringLiteral("\r\n");
// Where the footer of every page links to.
inline const QString kMakerWebSite = QStringLiteral("https://storemill.example/");
// Tags of the page skeletons that older template sets do not have: the page's
// one heading, and what the head tells browsers and search engines beyond
// the title and META block (favicon, canonical address, Open Graph, JSON-LD).
inline const QString kPageHeadingTag = QStringLiteral("<!-- Page Heading -->");
inline const QString kHeadExtrasTag = QStringLiteral("<!-- Head Extras -->");

// The preferences a run reads, taken once at its start.
struct RunPreferences {
    QString htmlFile; // trimmed
    QString storeName;
    QString publishPathToCatalogHtml;
    QString serverPathToHtml;
    QString serverUrlToHtml;
    QString serverUrlToCatalogCgi;
    QString serverUrlToSecureCgi;
    QString serverScriptName;

    QString popupStorefrontHeader;
    QString popupCategoryHeader;
    QString popupSubCategoryHeader;
    QString popupProductHeader;

    bool marginUseTop = false;
    bool marginUseLeft = false;
    qint64 marginTop = 0;
    qint64 marginLeft = 0;
    long colorBackground = 0;
    long colorText = 0;
    long colorLink = 0;
    long colorAlink = 0;
    long colorVlink = 0;

    QString metaDescription;
    QString metaKeywords;
    bool showCreatedByBadge = true;
    bool addProgramKeywords = true;
    QString language;
    QString currencyCode; // ISO 4217; empty: unknown

    QString imagesStoreFrontHeader;
    QString imagesStoreFrontBackground;
    QString imagesCategoryHeader;
    QString imagesCategoryBackground;
    QString imagesSubCategoryHeader;
    QString imagesSubCategoryBackground;
    QString imagesProductHeader;
    QString imagesProductBackground;
    QString imagesProductNew;
    // The button graphics in images/, by the file names the preferences give.
    QString buttonAddCart;
    QString buttonAddCartLarge;
    QString buttonViewCart;
    QString buttonCheckOut;
    QString buttonStoreFront;

    QString textLabelSize;
    QString textDescriptionSize;

    bool orderEnabled = false;
    bool orderUseCookies = false;
    bool displaySearchForm = false;
    bool searchFormVertical = false;
    QString searchFormStatement;
    QString orderInitialFormStatement;
    QString orderFormStatement;
    QString orderFormSubmitThankYou;
    QString proceedWithOrderText;
    QString submitOrderText;

    QString categoryDisplayFormat;
    QString subcategoryDisplayFormat;
    qint64 numberOfColumns = 0;
    qint64 numberOfSubcatColumns = 0;
    bool storefrontCatDescription = false;
    bool catpageSubcatDescription = false;
    bool sortCatsAlphabetically = false;
    bool sortSubCatsAlphabetically = false;
    std::optional<QString> welcomeMessage;

    bool navVertical = false;
    bool displayThumbnail = false;
    bool displaySkuOnCategoryPages = false;
    bool displayWeightOnCategoryPages = false;
    bool displaySku = false;
    bool displayWeight = false;
    bool resampleItemImages = false;
    bool forceItemPageUpdate = false;
    QString weightText;
    QString currencySymbol;
    bool symbolAfterValue = false;

    int thumbnailMaxWidth = 0;
    int thumbnailMaxHeight = 0;
    int imageMaxWidth = 0;
    int imageMaxHeight = 0;
};

// The catalog's rows as the document hands them out.
using store::CategoryRow;
using store::ItemRow;
using store::OptionRow;
using store::SubCategoryRow;

// An enabled item as the run knows it before it reads the item itself.
struct ListedItem {
    qint64 counter = 0;
    quint64 digest = 0;        // of every stored field but the photo's bytes and the two marks
    quint64 optionsDigest = 0; // of its option rows, in stored order
    QString name;
    bool hasPhoto = false;
    bool changed = false;
    bool imageChanged = false;
    bool listLineDone = false; // its line of the server's item list is made, or kept, by this run
};

// The items of one listing (a category's or a sub category's): indexes of
// the run's items, in listing order once the listing was built or passed
// over, or put in order.
struct Listing {
    std::vector<int> items;
    bool ordered = false;
};

// One option of an item with its values, in the order the item page shows them.
struct ItemOption {
    QString name;
    std::vector<OptionRow> rows;
};

// Which enabled item goes into which listing (see Generator::LoadListings).
struct ListingIndex {
    std::vector<ListedItem> listed; // every enabled item, in listing order
    CounterIndex listedIndex;       // counter -> index in listed
    // Every listing's items, by the key of its names.
    QHash<QByteArray, Listing> byCategory;
    QHash<QByteArray, Listing> bySubCategory;
};

// The manifest's inputs of the server's item list: it is vouched for as the
// file the last run wrote.
inline constexpr quint64 kItemListInputs = 1;

// The comment block every generated page starts with.
const QString& PageBannerText();

// Which kind of page a BODY tag, header graphic or link is for.
enum class PageKind { Front, Category, SubCategory, Item };

// What a run has done so far.
struct RunOutcome {
    bool completed = false; // the run reached its last step (it may still have met errors)
    int errors = 0;         // error questions, missing files, paths that could not be created
    int pagesWritten = 0;
    int pagesUpToDate = 0;
    int imagesWritten = 0;
    int pagesFromManifest = 0;    // up-to-date pages the manifest vouched for, not built again
    bool frontPageParked = false; // a preview parked the store front page as "~pindex.tmp"
    QString compactSearchForm;    // the form the server scripts carry
};

class Generator {
public:
    // Takes the open catalog's database, preferences record and session
    // values; they must outlive the run.
    Generator(store::CatalogDocument& document, RunOptions options, shell::ProgressObserver* observer);
    ~Generator();
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    void GenerateCatalog();

    // Sets the abort flag: the builders return at their next test.
    void Cancel() { m_abort = true; }
    bool Aborted() const { return m_abort; }
    const RunOutcome& Outcome() const { return m_outcome; }

    // Run-wide values (valid once the run has started).
    const QString& StoreDirectory() const { return m_storeDirectory; }
    const QString& PageExtension() const { return m_extension; }
    const QString& FrontPagePath() const { return m_prefs.htmlFile; }
    const QString& CatalogUrlPath() const { return m_catalogUrlPath; }
    const QString& CatalogBaseUrl() const { return m_catalogBaseUrl; }
    const QString& OrderActionUrl() const { return m_orderActionUrl; }
    bool ScriptServed() const { return m_scriptServed; }

private:
    // The run's error handler and its helpers.
    template <typename Step> bool RunStep(Step&& step);
    bool HandleCurrentException();
    bool HandleError(int number, const QString& description);
    void Report(const QString& text, const QString& title, shell::Icon icon);
    void UpdateProgress();
    // Counts a page as written (true) or as left up to date.
    void CountPage(bool written) { ++(written ? m_outcome.pagesWritten : m_outcome.pagesUpToDate); }

    // The steps of GenerateCatalog.
    void RunSteps();
    void ComputeRunValues();
    void StartRun();
    bool PrepareStoreDirectory();
    void CheckBrandingIcon();
    void CopyTemplateFiles();
    void CopyTemplateGraphics();
    bool CheckSkeletons();
    bool PrepareOrderDirectoriesAndScripts();
    void CountRecords();
    void ReadSkeletons();
    void FinishRun();
    void FlushItemFlags();
    void StartFlushingItemFlags();
    // The manifest: opened once the run's inputs are known, saved at its end.
    void OpenManifest();
    // Item pages go to disk on a thread of their own (PageWriter): the run
    // records what it wrote as the pages come back, and waits for the last
    // ones before anything looks at the store as a whole.
    PageWriter& PageWriterOfRun();
    void TakeWrittenPages();
    void FinishPageWrites();
    void LoadManifest();
    ManifestUse Manifest(quint64 inputs = 0, const std::vector<qint64>* order = nullptr) {
        return {m_manifestOn ? &m_manifest : nullptr, inputs, order};
    }

    // Page builders.
    void BuildSearchForms();
    bool BuildOrderFormPages();
    QString OrderFormFieldList(bool initialForm, const QString& labelSize);
    void BuildStoreFront();
    void GenerateCategoryPage(const CategoryRow& category);
    void GenerateSubCategoryPage(const CategoryRow& category, const SubCategoryRow& subCategory);
    QString BuildItemListing(const CategoryRow& category, const SubCategoryRow* subCategory);
    // Whether the manifest vouches for an item's page as it stands.
    bool ItemPageVouched(const CategoryRow& category, const SubCategoryRow* subCategory, const ItemRow& item,
                         const ListedItem& listed);
    QString ItemPagePath(qint64 counter) const;
    // Makes the item's pictures and writes its page; built is the page's
    // text when it was built ahead (see ItemPageText).
    void GenerateItemPage(const CategoryRow& category, const SubCategoryRow* subCategory, const ItemRow& item,
                          const ListedItem& listed, const std::vector<ItemOption>& options, bool vouched,
                          std::optional<QByteArray> built,
                          std::optional<quint64> builtContent = std::nullopt);
    // The text of an item's page; written is the size of a picture made
    // just now. Only reads what stays fixed while a listing is built, so
    // listings build their item pages ahead on worker threads.
    QByteArray ItemPageText(const CategoryRow& category, const SubCategoryRow* subCategory,
                            const ItemRow& item, const std::vector<ItemOption>& options,
                            const std::optional<imaging::Size>& written) const;
    // The button's size comes from the listing's shared pieces: made while
    // a listing is built, after MakeItemPagesShared.
    QString BuildAddToCartForm(bool itemPage, const QString& categoryName, const QString& subCategoryName,
                               const ItemRow& item) const;
    // What the item pages of one listing share: made once for the listing
    // before its pages are built, some of them on worker threads.
    struct ItemPagesShared {
        QString breadcrumb; // the trail of links at the top, with its font
        QString headerGraphic;
        // The structured trail in its script element, up to and with the ','
        // before the item's own step; empty when it is made whole per page.
        QString trailScriptHead;
        int trailPosition = 0; // the item's own step
        QString footerBadge;
        QString addToCartSize;        // the size attributes of the large add-to-cart button
        QString listingAddToCartSize; // and of the listing's own
    };
    ItemPagesShared MakeItemPagesShared(const CategoryRow& category, const SubCategoryRow* subCategory) const;
    void StartStaleItemScan();
    void RemoveStalePages();
    // The enabled categories and sub categories, whose pages stay.
    struct KeptListings {
        QSet<qint64> categories;
        QSet<qint64> subCategories;
    };
    static KeptListings KeptListingsOf(store::Database& db);
    void ReadKeptListings(); // into m_keptListings; nothing when the catalog cannot be read

    // Fragments shared by the builders.
    QString ImagePrefix(PageKind kind) const;
    QString BodyTag(PageKind kind) const; // made once per run and kind
    QString MakeBodyTag(PageKind kind) const;
    QString HeaderGraphic(PageKind kind, const QString& popup) const;
    QString NewIcon(PageKind kind) const;
    QString StoreFrontFooterIcon(PageKind kind) const;
    QString FooterBadgeLink(PageKind kind) const; // the badge linked to the maker's site, or nothing
    // ' width=".." height=".."' of a picture in images/ (nothing when it cannot be read).
    QString ImageSize(const QString& fileName) const;
    // The store's absolute address ("" without a web address): where the
    // canonical links, Open Graph addresses and the site map point.
    const QString& WebAddress() const { return m_webAddress; }
    QString PageHeading(const QString& name) const;
    // Favicon, canonical link, Open Graph and JSON-LD blocks for a page;
    // pagePath is the page's path below the store directory.
    QString HeadExtras(PageKind kind, const QString& pagePath, const QString& title,
                       const QString& description, const QString& imagePath, const QString& jsonLd) const;
    // The breadcrumb trail of a listing's pages as names and addresses.
    std::vector<std::pair<QString, QString>> BreadcrumbTrail(const CategoryRow& category,
                                                             const SubCategoryRow* subCategory) const;
    QString BreadcrumbData(const CategoryRow& category, const SubCategoryRow* subCategory,
                           const QString& last, const QString& lastPath) const;
    QString MetaBlock(const QString& description) const; // after ReadSkeletons
    QString MetaKeywords() const;
    void WriteFavicon();
    void WriteScriptPageFrame();
    // A category or sub category page of the site map, and the items its
    // listing shows. They are read from the catalog before the site map is
    // written, which goes on while the items' marks are cleared.
    struct SiteMapListing {
        QString prefix; // "cat" or "subcat"
        qint64 counter = 0;
        std::vector<int> items;
    };
    std::vector<SiteMapListing> SiteMapListings();
    void WriteSiteMap(const std::vector<SiteMapListing>& listings);
    QString PageLink(const QString& page) const; // "<A HREF=...>" from the store directory
    DotContext Dots(PageKind kind) const;
    QString NavigationBar(PageKind kind) const;
    QString PriceText(double price) const;
    // The small "Cat No" and weight lines of an item, each when asked for and the item has one.
    QString CatalogNumberAndWeight(const ItemRow& item, bool catalogNumber, bool weight) const;
    QByteArray Page(const PageTemplate& skeleton, const std::vector<std::optional<QString>>& values,
                    PageKind kind) const;

    // Catalog data.
    std::vector<CategoryRow> ReadCategories(); // the enabled ones, in store front order
    std::vector<SubCategoryRow> SubCategoriesOf(const CategoryRow& category); // enabled, in page order
    std::vector<ItemOption> OptionsOf(qint64 itemId) const;
    // Which enabled item goes into which listing, with the digests of its
    // fields and options, read once per run without the items' texts.
    void LoadListings();
    // Starts reading what LoadListings takes up, the listings and the
    // option rows' digests, each through a connection of its own.
    void StartLoadingListings();
    // Waits for those reads: the catalog cannot be written while another
    // connection is reading it.
    void FinishSideReads();
    // The columns the listings read and digest (m_itemColumns, m_digestColumns).
    void KnowItemColumns();
    // The enabled items of a category (subCategory empty) or of one of its sub
    // categories: indexes into m_listed, in listing order once Ordered.
    Listing& ListingOf(const QString& category, const QString& subCategory);
    const std::vector<int>& Ordered(Listing& listing);
    // Reads the listed items in full and in listing order, with their
    // options, into m_items (m_itemListed[i] is the index in m_listed of
    // m_items[i]); the listing is in order afterwards.
    void ReadListedItems(Listing& listing);
    // Starts reading, beside the listing being built, the rows of the one
    // built next (see ReadListedItems, which takes them when it is that one).
    void ReadListingAhead(const CategoryRow& category, const SubCategoryRow* subCategory);
    const QByteArray& PhotoOf(qint64 itemId);
    // The digest of everything a listing page shows, and of an item page's.
    quint64 ListingInputs(const CategoryRow& category, const SubCategoryRow* subCategory,
                          const Listing& listing) const;
    quint64 ItemPageInputs(const CategoryRow& category, const SubCategoryRow* subCategory,
                           const ListedItem& item) const;
    // The same in two parts: what all item pages of a listing share, and the item's own.
    quint64 ItemPageListingInputs(const CategoryRow& category, const SubCategoryRow* subCategory) const;
    static quint64 ItemPageInputs(quint64 listingInputs, const ListedItem& item);
    // When the manifest vouches for a listing page and for the page of every
    // item on it, and their pictures are there, the listing is passed over
    // as the builders would find it: the same progress, log lines and counts,
    // nothing read, built or written. False when anything has to be built.
    bool PassUpToDateListing(const CategoryRow& category, const SubCategoryRow* subCategory,
                             const QString& pagePath, const QString& kind, quint64 inputs);
    // The server's item list of the last run, when the manifest vouches for
    // its file: read into m_itemListLines once.
    bool OldItemListRead();
    void WriteItemList();
    // Makes the item page image when its photo changed or it is missing: the
    // size it was written at, or none when the file was left as it was.
    std::optional<imaging::Size> UpdateItemImage(const ItemRow& item);
    imaging::Size WriteItemImage(const ItemRow& item, const QString& path,
                                 const std::optional<imaging::Size>& limit, int qualityFactor);
    // Makes ahead, on a few threads, the item page images and thumbnails that
    // the listing will ask for from m_items[first..], a few at a time, each
    // photo decoded once for both; WriteItemImage takes them up.
    void MakeListingImages(size_t first);
    // Enough photos to keep every worker busy, few enough to hold in memory.
    static constexpr size_t kListingImagesAhead = 8;
    // Item pages built ahead of the one this thread takes, and pages queued
    // for the page writer: while the writer is behind, the builders go on
    // with a whole listing's pages instead of waiting with this thread, and
    // the writer has enough queued for when it is ahead. A queue of a few
    // listings keeps this thread from waiting on the writer at the end of
    // a listing while the builders, done with it, have nothing to do; the
    // bytes bound it for stores of long pages.
    static constexpr size_t kItemPagesAhead = 128;
    static constexpr size_t kPagesQueued = 512;
    static constexpr qsizetype kBytesQueued = 6 * 1024 * 1024;
    // The path of an item page image, or of its thumbnail.
    QString ItemImagePath(qint64 counter, bool thumbnail) const;
    // The size attributes of a store picture: its size as just written, else as read from the file.
    QString PictureSize(const QString& path, const std::optional<imaging::Size>& written) const;

    // The open catalog, as the run reads and updates it.
    store::Database& m_db;
    store::Preferences& m_prefsRecord;
    store::CatalogDocument& m_document;

    RunOptions m_options;
    shell::ProgressObserver* m_observer = nullptr;
    RunOutcome m_outcome;
    bool m_abort = false;  // builders return when set
    bool m_endRun = false; // the run ends at once (No to the error question, a missing script source)
    // The server's item list, collected while the items are listed (counter -> line).
    bool m_collectItemList = false;

    // Run-wide values.
    RunPreferences m_prefs;
    QString m_themeDirectory;
    QString m_storeDirectory; // D
    QString m_imagesDirectory;
    QString m_extension;     // E
    QString m_frontFileName; // file name of the front page path
    QString m_catalogUrlPath;
    QString m_catalogBaseUrl;
    QString m_orderActionUrl;
    bool m_scriptServed = false;
    QString m_bodyMargins;
    QString m_metaBlock;
    QString m_metaKeywords;                 // the end of every meta block: the keywords' element
    bool m_itemsDescribeThemselves = false; // the item skeleton has the newer head tag
    QString m_webAddress;
    bool m_hasFavicon = false;
    mutable std::mutex m_imageSizesLock;
    mutable QHash<QString, QString> m_imageSizes;
    QString m_fullSearchForm;
    QString m_navFront;
    QString m_navRoot;
    QString m_navItem;
    QString m_siteName;                // the store's name as the Open Graph data give it
    ItemPagesShared m_itemPagesShared; // of the listing being built
    PageTemplate m_indexPage;
    PageTemplate m_catPage;
    PageTemplate m_subcatPage;
    PageTemplate m_itemPage;
    bool m_skeletonsRead = false;
    QString m_sortField;

    int m_progressCounter = 0;
    int m_progressTotal = 0;
    QString m_status;
    QElapsedTimer m_eventClock; // when pending events were last processed

    std::vector<CategoryRow> m_categories;
    QString m_itemColumns;   // every [products] column but the photo, and its size
    QString m_digestColumns; // the same, as the arguments of the digest function
    bool m_listingsLoaded = false;
    std::vector<ListedItem> m_listed; // every enabled item, in listing order
    CounterIndex m_listedIndex;       // counter -> index in m_listed
    // Every listing's items (see Listing), by the key of its names.
    QHash<QByteArray, Listing> m_itemsByCategory;
    QHash<QByteArray, Listing> m_itemsBySubCategory;
    Listing m_noItems;
    std::vector<qint64> m_listingOrder; // the counters of the listing just built, in its order
    qsizetype m_listingRowRoom = 512;   // characters a row of the last listing took
    std::vector<ItemRow> m_items;       // the items of the listing being built, in listing order
    std::vector<int> m_itemListed;      // the index in m_listed of each
    QHash<qint64, std::vector<OptionRow>> m_itemOptions; // their option rows, in stored order
    // The next listing's rows being read ahead through a connection of their own.
    struct ListingRows {
        std::vector<ItemRow> items; // in listing order
        QHash<qint64, std::vector<OptionRow>> options;
    };
    ListingRows m_spentRows; // the last listing's, let go with the next read ahead
    std::unique_ptr<store::Database> m_aheadDb;
    QString m_aheadCounters; // of the listing read ahead
    std::future<std::optional<ListingRows>> m_listingAhead;
    // The thread that reads them, kept for the run: a big store has thousands
    // of listings. It goes before the connection it reads through.
    std::unique_ptr<Workers> m_aheadReader;
    std::future<void> m_flagsFlush;     // the items' marks being cleared through a connection of its own
    bool m_forcedUpdateFlushed = false; // and with them the forced item page update's mark
    std::optional<KeptListings> m_keptListings; // read before the marks are cleared
    // The sub category built after the one being built, when its category
    // page knows it.
    const CategoryRow* m_nextCategory = nullptr;
    const SubCategoryRow* m_nextSubCategory = nullptr;
    // The server's item list, counter -> line; the items this run listed
    // are marked in m_listed (the first listing of an item writes its line).
    std::map<qint64, QByteArray> m_itemListLines;
    std::optional<bool> m_oldItemListRead;
    QByteArray m_oldItemList;     // the old list's file, which its lines in m_itemListLines view
    bool m_itemListBuilt = false; // a listing built some of the lines afresh
    qint64 m_photoItem = -1;
    // Store images made ahead by MakeListingImages, by path, until taken.
    std::map<QString, imaging::Result<imaging::Size>> m_madeImages;
    QByteArray m_photo;
    mutable std::array<std::optional<QString>, 4> m_bodyTags;
    PageManifest m_manifest;
    std::unique_ptr<PageWriter> m_pageWriter;
    std::future<void> m_manifestLoad;                        // the manifest being read beside the catalog
    std::future<std::optional<ItemListFile>> m_itemListLoad; // and the old item list
    // The listings and every item's digest of its option rows, read from the
    // run's first step on; the second connection then reads listings ahead.
    std::unique_ptr<store::Database> m_listingsDb;
    // Set when the run ends without taking them; shared with reads begun
    // before the run, which it may take over.
    std::shared_ptr<std::atomic<bool>> m_sideReadsStop = std::make_shared<std::atomic<bool>>(false);
    std::future<ListingIndex> m_listingsLoad;
    std::future<QHash<qint64, quint64>> m_optionDigestsLoad;
    // The item pages and pictures of no enabled item, looked for while the
    // pages are built: items/, then images/ item and sm-item pictures.
    std::future<std::array<QStringList, 3>> m_staleItemScan;
    bool m_manifestOn = false;
    quint64 m_runInputs = 0;                // digest of everything every page is made from
    std::vector<qint64> m_changedDone;      // items whose "changed" goes False
    std::vector<qint64> m_imageChangedDone; // items whose "image changed" goes False
};

} // namespace storemill::generate
