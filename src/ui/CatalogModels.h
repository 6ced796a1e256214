#pragma once

#include "store/CatalogDocument.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <vector>

namespace storemill::ui {

// A list of the open catalog's rows, kept in step with its document: the
// categories, the sub categories of one category, or the items of a
// category (all of them when no sub category is given) or of one of its sub
// categories. Each change the list is concerned with reads its rows again
// and announces only the differences (rows removed, reordered, inserted,
// changed), so views keep their selection and current row; a replaced
// catalog resets the list. Row is one of the document's typed rows, told
// apart by its counter; the aliases below name the three lists.
template <typename Row> class CatalogListModel final : public QAbstractTableModel {
public:
    // data() of this role answers the row's counter.
    static constexpr int kCounterRole = Qt::UserRole + 1;

    explicit CatalogListModel(store::CatalogDocument* document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row shown at a position (0 <= position < rowCount()).
    const Row& RowAt(int position) const { return m_rows.at(static_cast<std::size_t>(position)); }
    // Where the row with this counter is shown; -1 when it is not.
    int PositionOf(qint64 counter) const;

    // Shows the rows of another document (nullptr: none).
    void SetDocument(store::CatalogDocument* document);
    store::CatalogDocument* Document() const { return m_document; }

    // What a sub category or item list shows: the category, and for items
    // the sub category (empty: all of the category's items). The list follows
    // both through renames. The category list has no scope. Setting the scope
    // shown reads the rows again as Refresh does.
    void SetScope(const QString& category, const QString& subCategory = QString());
    QString Category() const { return m_category; }
    QString SubCategory() const { return m_subCategory; }

    // Reads the rows again and announces how they differ from those shown;
    // for what the document does not announce, such as a new item order.
    void Refresh() { Sync(Fetch()); }

private:
    // Each kind of row has its own (CatalogModels.cpp).
    static store::Entity Shows();
    static QStringList Headers();
    std::vector<Row> Read(store::CatalogDocument& document);
    QVariant Data(const Row& row, int column, int role) const;

    // Whether a change may touch the rows shown, following a rename of the scope first.
    bool Concerns(const store::ChangeEvent& event);
    std::vector<Row> Fetch() { return m_document ? Read(*m_document) : std::vector<Row>(); }
    void Reload();
    void Sync(std::vector<Row> fresh);
    void RemoveRowsNotIn(const QSet<qint64>& keys);
    void ReorderLike(const std::vector<Row>& fresh, const QSet<qint64>& shownKeys);

    QPointer<store::CatalogDocument> m_document;
    std::vector<Row> m_rows;
    QString m_category;
    QString m_subCategory;
    bool m_categoryDisabled = false; // the scope's category: its sub categories are grey too
};

// The main window's lists. Disabled categories and sub categories are drawn grey.
// One column, "Category", in display order.
using CategoryListModel = CatalogListModel<store::CategoryRow>;
// One column, "Sub Category", in display order.
using SubCategoryListModel = CatalogListModel<store::SubCategoryRow>;
// Two columns, "Item Name" and "Price" ($#,##0.00), in the document's item order.
using ItemListModel = CatalogListModel<store::ItemRow>;

template <> store::Entity CategoryListModel::Shows();
template <> QStringList CategoryListModel::Headers();
template <> std::vector<store::CategoryRow> CategoryListModel::Read(store::CatalogDocument& document);
template <> QVariant CategoryListModel::Data(const store::CategoryRow& row, int column, int role) const;
template <> store::Entity SubCategoryListModel::Shows();
template <> QStringList SubCategoryListModel::Headers();
template <> std::vector<store::SubCategoryRow> SubCategoryListModel::Read(store::CatalogDocument& document);
template <> QVariant SubCategoryListModel::Data(const store::SubCategoryRow& row, int column, int role) const;
template <> store::Entity ItemListModel::Shows();
template <> QStringList ItemListModel::Headers();
template <> std::vector<store::ItemRow> ItemListModel::Read(store::CatalogDocument& document);
template <> QVariant ItemListModel::Data(const store::ItemRow& row, int column, int role) const;

extern template class CatalogListModel<store::CategoryRow>;
extern template class CatalogListModel<store::SubCategoryRow>;
extern template class CatalogListModel<store::ItemRow>;

// "$#,##0.00", with the minus sign before the dollar.
QString PriceText(double price);

} // namespace storemill::ui
