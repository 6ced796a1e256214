#pragma once

// The inside of a generation run: its run-wide values and the page builders.
// Only the files of the generation run include this header; everything else
// goes through GenerationRun.h.

#include "GenerationRun.h"
#include "PageTemplate.h"

#include "imaging/Imaging.h"
#include "shell/Prompter.h"
#include "store/Database.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <map>
#include <vector>

namespace storemill::generate {

inline const QString kCrLf = QStringLiteral("\r\n");
// Where the footer of every page links to.
inline const QString kMakerWebSite = QStringLiteral("https://storemill.example/");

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

    QString imagesStoreFrontHeader;
    QString imagesStoreFrontBackground;
    QString imagesCategoryHeader;
    QString imagesCategoryBackground;
    QString imagesSubCategoryHeader;
    QString imagesSubCategoryBackground;
    QString imagesProductHeader;
    QString imagesProductBackground;
    QString imagesProductNew;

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

struct CategoryRow {
    qint64 counter = 0;
    QString name;
    QString description;
    std::optional<QString> welcome;
    bool labelAsNew = false;
};

struct SubCategoryRow {
    qint64 counter = 0;
    QString name;
    QString description;
    std::optional<QString> welcome;
    bool labelAsNew = false;
};

struct ItemRow {
    qint64 counter = 0;
    QString name;
    QString catalogNumber;
    QString shortDescription;
    QString description;
    QString imagePlacement;
    double price = 0;
    double weight = 0;
    qint64 photoSize = 0;
    qint64 imageQuality = 0;
    bool labelAsNew = false;
    bool imageChanged = false;
    bool changed = false;
};

struct OptionRow {
    QString option;
    QString value;
    double priceDifference = 0;
};

// One option of an item with its values, in the order the item page shows them.
struct ItemOption {
    QString name;
    std::vector<OptionRow> rows;
};

// The comment block every generated page starts with.
const QString& PageBannerText();
// A skeleton or other text file of the template set, read whole as UTF-8.
// Throws RunError.
QString ReadTextFile(const QString& path);

// Names compare as the catalog compares text: the letters A to Z without
// regard to case, everything else byte by byte (UTF-8).
inline QByteArray NoCaseKey(const QString& text) {
    QByteArray key = text.toUtf8();
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// The compact search form of the last run that built one (process-wide).
QString& CompactSearchFormOfRuns();

// Which kind of page a BODY tag, header graphic or link is for.
enum class PageKind { Front, Category, SubCategory, Item };

class Generator {
public:
    Generator(RunOptions options, RunObserver* observer);

    void GenerateCatalog();

    // State read by GenerationRun.
    RunOptions m_options;
    RunObserver* m_observer = nullptr;
    bool m_abort = false;     // builders return when set
    bool m_endRun = false;    // the run ends at once (No to the error question, a missing script source)
    bool m_completed = false;
    int m_errors = 0;
    // The server's item list, collected while the items are listed (counter -> line).
    bool m_collectItemList = false;
    std::map<qint64, QString> m_itemListLines;
    int m_pagesWritten = 0;
    int m_pagesUpToDate = 0;
    int m_imagesWritten = 0;
    bool m_frontPageParked = false;

    // Run-wide values.
    RunPreferences m_prefs;
    QString m_themeDirectory;
    QString m_storeDirectory; // D
    QString m_imagesDirectory;
    QString m_extension;      // E
    QString m_frontFileName;  // file name of "HTML File"
    QString m_catalogUrlPath;
    QString m_catalogBaseUrl;
    QString m_orderActionUrl;
    bool m_scriptServed = false;
    QString m_bodyMargins;
    QString m_metaBlock;
    QString m_fullSearchForm;
    QString m_navFront;
    QString m_navRoot;
    QString m_navItem;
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

private:
    // The run's error handler and its helpers.
    template <typename Step> bool RunStep(Step&& step);
    bool HandleCurrentException();
    bool HandleError(int number, const QString& description);
    void Report(const QString& text, const QString& title, shell::Icon icon);
    void UpdateProgress();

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

    // Page builders.
    void BuildSearchForms();
    bool BuildOrderFormPages();
    QString OrderFormFieldList(bool initialForm, const QString& labelSize);
    void BuildStoreFront();
    void GenerateCategoryPage(const CategoryRow& category);
    void GenerateSubCategoryPage(const CategoryRow& category, const SubCategoryRow& subCategory);
    QString BuildItemListing(const CategoryRow& category, const SubCategoryRow* subCategory);
    void GenerateItemPage(const CategoryRow& category, const SubCategoryRow* subCategory, const ItemRow& item,
                          const std::vector<ItemOption>& options);
    QString BuildAddToCartForm(bool itemPage, const QString& categoryName, const QString& subCategoryName,
                               const ItemRow& item) const;
    void RemoveStalePages();

    // Fragments shared by the builders.
    QString ImagePrefix(PageKind kind) const;
    QString BodyTag(PageKind kind) const; // made once per run and kind
    QString MakeBodyTag(PageKind kind) const;
    QString HeaderGraphic(PageKind kind, const QString& popup) const;
    QString NewIcon(PageKind kind) const;
    QString StoreFrontFooterIcon(PageKind kind) const;
    QString PageLink(const QString& page) const; // "<A HREF=...>" from the store directory
    DotContext Dots(PageKind kind) const;
    QString NavigationBar(PageKind kind) const;
    QString PriceText(double price) const;
    QByteArray Page(const PageTemplate& skeleton, const std::vector<std::optional<QString>>& values,
                    PageKind kind) const;

    // Catalog data.
    std::vector<ItemOption> OptionsOf(qint64 itemId);
    void LoadOptions();
    void LoadItems();
    // The enabled items of a category (subCategory empty) or of one of its sub
    // categories, in listing order.
    const std::vector<int>& ItemsOf(const QString& category, const QString& subCategory);
    const QByteArray& PhotoOf(qint64 itemId);
    void WriteItemImage(const ItemRow& item, const QString& path, const std::optional<imaging::Size>& limit,
                        int qualityFactor);

    std::vector<CategoryRow> m_categories;
    QString m_itemColumns; // every [products] column but the photo, and its size
    bool m_itemsLoaded = false;
    std::vector<ItemRow> m_items; // every enabled item, in listing order
    QHash<QByteArray, std::vector<int>> m_itemsByCategory;
    QHash<QByteArray, std::vector<int>> m_itemsBySubCategory;
    bool m_optionsLoaded = false;
    QHash<qint64, std::vector<OptionRow>> m_itemOptions;
    qint64 m_photoItem = -1;
    QByteArray m_photo;
    mutable std::array<std::optional<QString>, 4> m_bodyTags;
    std::vector<qint64> m_changedDone;      // items whose "changed" goes False
    std::vector<qint64> m_imageChangedDone; // items whose "image changed" goes False
};

} // namespace storemill::generate
