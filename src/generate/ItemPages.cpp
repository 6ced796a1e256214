// Item pages, their pictures and the add-to-cart forms.

#include "Generator.h"
#include "NumberFormat.h"
#include "PageFiles.h"
#include "TextConvert.h"

#include "store/CatalogDocument.h"
#include "store/Queries.h"

#include <QFileInfo>

#include <algorithm>

namespace storemill::generate {

// ---------------------------------------------------------------------------
// Options

void Generator::LoadOptions() {
    m_itemOptions.clear();
    // Every option row once, in stored order; each item's page picks its own.
    store::Cursor rows(store::CatalogDatabase(),
                       {QStringLiteral("SELECT [Product ID], [Option], [Option Value], [Price Difference] "
                                       "FROM [options - product] ORDER BY rowid ASC"),
                        {}});
    // Columns by position: the statement names them.
    while (rows.Next()) {
        const store::Row& row = rows.Current();
        const auto text = [&](int i) { return store::IsNullValue(row.At(i)) ? QString() : row.At(i).toString(); };
        const QVariant& difference = row.At(3);
        m_itemOptions[row.At(0).toLongLong()].push_back(
            {text(1), text(2),
             store::IsNullValue(difference)
                 ? 0.0
                 : (difference.typeId() == QMetaType::QString ? row.Double(QStringLiteral("Price Difference"))
                                                              : difference.toDouble())});
    }
    m_optionsLoaded = true;
}

std::vector<ItemOption> Generator::OptionsOf(qint64 itemId) {
    if (!m_optionsLoaded)
        LoadOptions();
    const auto found = m_itemOptions.constFind(itemId);
    if (found == m_itemOptions.constEnd())
        return {};
    const std::vector<OptionRow>& rows = *found;

    // The item's distinct option names, by name; each with its rows in stored order.
    struct Named {
        QByteArray key;
        ItemOption option;
    };
    std::vector<Named> named;
    bool spellingsDiffer = false;
    for (const OptionRow& row : rows) {
        auto it = std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.option.name == row.option; });
        if (it == named.end()) {
            QByteArray key = NoCaseKey(row.option);
            it = std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.key == key; });
            if (it == named.end()) {
                named.push_back({std::move(key), {row.option, {}}});
                it = named.end() - 1;
            } else {
                spellingsDiffer = true;
            }
        }
        it->option.rows.push_back(row);
    }
    if (spellingsDiffer) {
        // One option written in two letter cases: let the catalog decide which
        // spelling names it, as the per-option queries always have.
        std::vector<ItemOption> options;
        store::Database& db = store::CatalogDatabase();
        for (const store::Row& name : db.Query(store::OptionNamesOfItem(itemId))) {
            ItemOption option{name.Text(QStringLiteral("Option")), {}};
            for (const store::Row& row :
                 db.Query(store::OptionsOfItem(itemId, option.name, store::OptionRowOrder::Stored)))
                option.rows.push_back({row.Text(QStringLiteral("Option")), row.Text(QStringLiteral("Option Value")),
                                       row.Double(QStringLiteral("Price Difference"))});
            options.push_back(std::move(option));
        }
        return options;
    }
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.key < b.key; });
    std::vector<ItemOption> options;
    options.reserve(named.size());
    for (Named& n : named)
        options.push_back(std::move(n.option));
    return options;
}

// ---------------------------------------------------------------------------
// Pictures

const QByteArray& Generator::PhotoOf(qint64 itemId) {
    if (m_photoItem != itemId) {
        const std::optional<store::Row> row = store::CatalogDatabase().QueryFirst(
            {QStringLiteral("SELECT [Photo] FROM [products] WHERE [Counter] = ?"), {itemId}});
        m_photo = row ? row->Bytes(QStringLiteral("Photo")) : QByteArray();
        m_photoItem = itemId;
    }
    return m_photo;
}

void Generator::WriteItemImage(const ItemRow& item, const QString& path, const std::optional<imaging::Size>& limit,
                               int qualityFactor) {
    const imaging::Result<imaging::Size> written =
        imaging::WriteWebJpeg(PhotoOf(item.counter), limit, qualityFactor, path);
    if (!written) {
        const QString reason = written.ErrorText();
        throw RunError(reason.startsWith(QStringLiteral("The file ")) ? kErrorImageWrite : kErrorImageRead,
                       reason + QStringLiteral(" (photograph of item ") + QString::number(item.counter) +
                           QStringLiteral(" \"") + item.name + QStringLiteral("\", making ") + path + u')');
    }
    ++m_imagesWritten;
}

// ---------------------------------------------------------------------------
// Item page

void Generator::GenerateItemPage(const CategoryRow& category, const SubCategoryRow* subCategory,
                                 const ItemRow& item, const std::vector<ItemOption>& options) {
    const RunPreferences& r = m_prefs;
    if (m_abort)
        return;
    UpdateProgress();
    m_status = QStringLiteral("Generating Item: ") + item.name + QStringLiteral("...");
    ++m_progressCounter;

    const QString counter = QString::number(item.counter);
    const QString subName = subCategory ? subCategory->name : QString();

    QString breadcrumb;
    if (m_scriptServed)
        breadcrumb = QStringLiteral("<a href=\"") + r.serverScriptName + QStringLiteral("?cart_id=&page=") +
                     m_frontFileName + QStringLiteral("\">") + r.storeName + QStringLiteral("</a>: <a href=\"") +
                     r.serverScriptName + QStringLiteral("?cart_id=&page=cat") + QString::number(category.counter) +
                     m_extension + QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: ");
    else
        breadcrumb = QStringLiteral("<a href=\"../") + m_frontFileName + QStringLiteral("\">") + r.storeName +
                     QStringLiteral("</a>: <a href=\"../cat") + QString::number(category.counter) + m_extension +
                     QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: ");
    if (!subName.isEmpty())
        breadcrumb += (m_scriptServed ? QStringLiteral("<a href=\"") + r.serverScriptName +
                                            QStringLiteral("?cart_id=&page=subcat")
                                      : QStringLiteral("<a href=\"../subcat")) +
                      QString::number(subCategory->counter) + m_extension + QStringLiteral("\">") + subName +
                      QStringLiteral("</a>: ");

    QString body;
    body.reserve(2048 + item.description.size() * 2);
    body += QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"3\"><TR><TD>"
                           "<font face=\"arial, helvetica\" SIZE=\"4\"><B>") +
            item.name + QStringLiteral("</B>");
    if (item.labelAsNew)
        body += NewIcon(PageKind::Item);
    if (r.displaySku && !item.catalogNumber.trimmed().isEmpty())
        body += QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"1\"><B>Cat No:</B> ") + item.catalogNumber +
                QStringLiteral("</FONT>");
    if (r.displayWeight && item.weight > 0)
        body += QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"1\"><B>") + r.weightText +
                QStringLiteral(":</B> ") + PlainNumber(item.weight) + QStringLiteral("</FONT>");
    body += QStringLiteral("</FONT></TD><TD ALIGN=\"RIGHT\"><font face=\"arial, helvetica\" SIZE=\"4\"><B>");
    if (item.price != 0)
        body += PriceText(item.price);
    body += QStringLiteral("</B></FONT></TD></TR><TR><TD COLSPAN=\"2\"><HR>");

    if (item.photoSize > 0) {
        const QString image = m_imagesDirectory + QStringLiteral("item") + counter + QStringLiteral(".jpg");
        if (item.imageChanged || !QFileInfo(image).isFile()) {
            std::optional<imaging::Size> limit;
            if (r.resampleItemImages)
                limit = imaging::Size{r.imageMaxWidth, r.imageMaxHeight};
            WriteItemImage(item, image, limit, static_cast<int>(item.imageQuality));
            if (item.imageChanged)
                m_imageChangedDone.push_back(item.counter);
        }
        const QString source =
            (m_scriptServed ? m_catalogBaseUrl + QStringLiteral("images/item") : QStringLiteral("../images/item")) +
            counter + QStringLiteral(".jpg");
        const QString placement = item.imagePlacement.toLower();
        if (placement == u"top")
            body += QStringLiteral("<img src=\"") + source + QStringLiteral("\"  VSPACE=\"5\" HSPACE=\"5\" BORDER=\"0\"><BR>");
        else if (placement == u"right" || placement == u"left")
            body += QStringLiteral("<img src=\"") + source + QStringLiteral("\"  ALIGN=\"") + item.imagePlacement +
                    QStringLiteral("\" VSPACE=\"5\" HSPACE=\"5\" BORDER=\"0\">");
    }
    if (!item.description.isEmpty())
        body += kCrLf + QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                QStringLiteral("\">") + TextToHtml(item.description) + QStringLiteral("</FONT>");
    body += r.orderEnabled && !m_options.preview
                ? QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl + QStringLiteral("\">")
                : QStringLiteral("<FORM>");
    body += kCrLf + QStringLiteral("<Font Face=\"Arial,Helvetica\" SIZE=\"") + r.textLabelSize + QStringLiteral("\">");
    int number = 0;
    for (const ItemOption& option : options) {
        ++number;
        body += kCrLf + option.name + QStringLiteral(":<BR>");
        body += kCrLf + QStringLiteral("<SELECT NAME=\"option|") + QString::number(number) + u'|' + counter +
                QStringLiteral("\">");
        for (const OptionRow& row : option.rows) {
            const QString difference = FormatMoney(row.priceDifference);
            body += kCrLf + QStringLiteral("<OPTION VALUE=\"") + row.value + u'|' + difference + QStringLiteral("\">") +
                    row.value;
            if (row.priceDifference != 0)
                body += QStringLiteral(" (") + difference + u')';
            body += QStringLiteral("</OPTION>");
        }
        body += kCrLf + QStringLiteral("</SELECT><P>");
    }
    body += kCrLf + QStringLiteral("</Font>");
    if (r.orderEnabled) {
        if (m_options.preview)
            body += kCrLf + QStringLiteral("<IMG SRC=\"../images/addcartlg.gif\" BORDER=\"0\"></TD></TR>");
        else
            body += BuildAddToCartForm(true, category.name, subName, item) + QStringLiteral("</TD></TR>");
    }
    body += QStringLiteral("</TABLE></form><BR CLEAR=\"ALL\"><TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" "
                           "CELLPADDING=\"2\"><TR><TD ALIGN=\"RIGHT\">") +
            kCrLf + QStringLiteral("<a href=\"") + kMakerWebSite + QStringLiteral("\" Target=\"_blank\">") +
            StoreFrontFooterIcon(PageKind::Item) + QStringLiteral("</a></TD></TR></TABLE>");

    std::vector<std::optional<QString>> values(7);
    values[0] = BodyTag(PageKind::Item);
    values[1] = m_metaBlock + QStringLiteral("<TITLE>") + r.storeName + QStringLiteral(": ") + item.name +
                QStringLiteral("</TITLE>");
    values[2] = std::move(body);
    values[3] = HeaderGraphic(PageKind::Item, r.popupProductHeader);
    values[4] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize + QStringLiteral("\">") +
                breadcrumb + QStringLiteral("</FONT>");
    if (r.orderEnabled)
        values[5] = m_navItem;
    if (r.orderUseCookies)
        values[6] = QStringLiteral("items/item") + counter + m_extension;
    const QByteArray page = Page(m_itemPage, values, PageKind::Item);
    if (WritePageComparingInMemory(m_storeDirectory + QStringLiteral("items/item") + counter + m_extension,
                                   QStringLiteral("Item page "), page, r.forceItemPageUpdate))
        ++m_pagesWritten;
    else
        ++m_pagesUpToDate;
    if (!m_options.preview && item.changed)
        m_changedDone.push_back(item.counter);
}

// ---------------------------------------------------------------------------
// Add-to-cart form

QString Generator::BuildAddToCartForm(bool itemPage, const QString& categoryName, const QString& subCategoryName,
                                      const ItemRow& item) const {
    const RunPreferences& r = m_prefs;
    QString form = kCrLf + kCrLf + QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl +
                   QStringLiteral("\">");
    if (!r.orderUseCookies)
        form += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"cart_id\" VALUE=\"%%cart_id%%\">");
    form += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"page\" VALUE=\"%%page%%\">");
    form += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"item-") + QString::number(item.counter) + u'|' +
            item.name + u'|' + item.catalogNumber + u'|' + categoryName +
            (subCategoryName.isEmpty() ? QString() : u',' + subCategoryName) + u'|' + PlainNumber(item.weight) + u'|' +
            PlainNumber(item.price) + QStringLiteral("\" VALUE=\"1\" SIZE =\"3\" MAXLENGTH =\"4\">");
    form += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"");
    if (!r.orderUseCookies)
        form += m_catalogBaseUrl;
    if (itemPage)
        form += (r.orderUseCookies ? QStringLiteral("../") : QString()) +
                QStringLiteral("images/addcartlg.gif\" NAME=\"add_to_cart_button\" BORDER=\"0\">");
    else
        form += QStringLiteral("images/addcart.gif\" NAME=\"add_to_cart_button\" BORDER=\"0\"></form>");
    return form;
}

} // namespace storemill::generate
