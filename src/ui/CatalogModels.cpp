/*
 * Implements the three catalog lists with one template that holds the rows last read from the
 * document. On a change that may concern it, a list reads the rows again and turns the new read
 * into minimal row removals, at most one reordering layout change, runs of insertions and one
 * dataChanged over every row. The specialisations near the end supply, for each kind of row, the
 * entity shown, the headers, how rows are read and what each cell shows. Concerns decides from a
 * ChangeEvent and the current scope whether to refresh. Rows are matched only by counter, so
 * counters must be unique within one read. A new document, a replaced catalog or a new scope skips
 * the diff and resets the list.
 */
#include "CatalogModels.h"

#include "generate/NumberFormat.h"

#include <QColor>
#include <QHash>

#include <iterator>
#include <utility>

namespace storemill::ui {

namespace {

using store::ChangeEvent;
using store::ChangeKind;
using store::Entity;

// Catalog names compare without regard to case, as the catalog's columns do.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A scope that names what was renamed takes the new name.
void FollowRename(QString& scope, const ChangeEvent& event) {
    // Only a non-empty scope follows a rename, because an empty category means no scope at all.
    // Example: scope "Toys" and a Renamed event with oldName "toys" and name "Games" make the
    // scope "Games", since names match without regard to case.
    if (event.kind == ChangeKind::Renamed && !scope.isEmpty() && SameName(scope, event.oldName))
        scope = event.name;
}

QVariant Grey(bool disabled) {
    // Light grey text for disabled rows; an empty QVariant lets the view use its usual text
    // colour.
    return disabled ? QVariant::fromValue(QColor(192, 192, 192)) : QVariant();
}

bool IsText(int role) {
    return role == Qt::DisplayRole || role == Qt::EditRole;
}

} // namespace

template <typename Row>
CatalogListModel<Row>::CatalogListModel(store::CatalogDocument* document, QObject* parent)
    : QAbstractTableModel(parent) {
    SetDocument(document);
}

template <typename Row> int CatalogListModel<Row>::rowCount(const QModelIndex& parent) const {
    // The model is a flat table, so any valid parent has no rows and no columns.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

template <typename Row> int CatalogListModel<Row>::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Headers().size());
}

template <typename Row>
QVariant CatalogListModel<Row>::headerData(int section, Qt::Orientation orientation, int role) const {
    const QStringList headers = Headers();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers[section];
    return QVariant();
}

template <typename Row> QVariant CatalogListModel<Row>::data(const QModelIndex& index, int role) const {
    // Indexes from another model or out of range are refused here, before RowAt, whose at() would
    // throw.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row& row = RowAt(index.row());
    // The counter role is answered the same way for every kind of row and every column, so a view
    // can find a row's counter without knowing Row.
    return role == kCounterRole ? QVariant(row.counter) : Data(row, index.column(), role);
}

template <typename Row> int CatalogListModel<Row>::PositionOf(qint64 counter) const {
    // A linear scan; Concerns runs it for each item change while an item list is shown.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].counter == counter)
            return static_cast<int>(i);
    }
    return -1;
}

template <typename Row> void CatalogListModel<Row>::SetDocument(store::CatalogDocument* document) {
    // Dropping every connection from the old document keeps its signals from refreshing this list
    // after the switch.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (document) {
        // Catalog changes refresh only when Concerns says they may touch the rows, preference
        // changes always refresh, and a replaced catalog resets. On the document's destruction the
        // list detaches, and Reload then empties it, because Fetch reads nothing without a
        // document.
        connect(document, &store::CatalogDocument::Changed, this, [this](const ChangeEvent& event) {
            if (Concerns(event))
                Refresh();
        });
        connect(document, &store::CatalogDocument::PreferencesChanged, this, [this] { Refresh(); });
        connect(document, &store::CatalogDocument::CatalogReplaced, this, [this] { Reload(); });
        connect(document, &QObject::destroyed, this, [this] { SetDocument(nullptr); });
    }
    Reload();
}

template <typename Row>
void CatalogListModel<Row>::SetScope(const QString& category, const QString& subCategory) {
    // The same scope again only takes in what changed, so views keep their place.
    if (category == m_category && subCategory == m_subCategory) {
        Refresh();
        return;
    }
    m_category = category;
    m_subCategory = subCategory;
    Reload();
}

template <typename Row> bool CatalogListModel<Row>::Concerns(const ChangeEvent& event) {
    // The category list takes every category change and no other. The other two lists are empty
    // without a category, so nothing concerns them then.
    if (Shows() == Entity::Category)
        return event.entity == Entity::Category;
    if (m_category.isEmpty())
        return false;
    // A category event matters when it names the scope's category or carries it as its category.
    // The rename is followed first, so the comparison uses the new name.
    if (event.entity == Entity::Category) {
        FollowRename(m_category, event);
        return SameName(event.name, m_category) || SameName(event.category, m_category);
    }
    // An item that left the list is known by its counter, one that joined it
    // by where it now is.
    const bool shownItem =
        Shows() == Entity::Item && event.entity == Entity::Item && PositionOf(event.id) >= 0;
    // An event from another category still matters when it concerns an item shown here, such as an
    // item moved out of the scope.
    if (!SameName(event.category, m_category))
        return shownItem;
    // Any sub category event inside the scope's category is taken by both lists. A rename of the
    // scoped sub category is followed first; the sub category list has an empty one, so nothing is
    // followed there.
    if (event.entity == Entity::SubCategory) {
        FollowRename(m_subCategory, event);
        return true;
    }
    // An item in the scope's category matters when the list shows the whole category, when the
    // item is in the scoped sub category, or when it is shown already (for example, moved to a
    // sibling sub category). The sub category list ignores item events.
    return Shows() == Entity::Item && event.entity == Entity::Item &&
           (m_subCategory.isEmpty() || SameName(event.subCategory, m_subCategory) || shownItem);
}

template <typename Row> void CatalogListModel<Row>::Reload() {
    // A reset loses the views' selection and current row, so Refresh is used wherever the list
    // keeps the same document and scope.
    beginResetModel();
    m_rows = Fetch();
    endResetModel();
}

template <typename Row> void CatalogListModel<Row>::Sync(std::vector<Row> fresh) {
    QSet<qint64> freshKeys;
    for (const Row& row : fresh)
        freshKeys.insert(row.counter);
    // Removing first leaves only rows that are also in fresh, so shownKeys and the reorder deal
    // only with the rows that are kept.
    RemoveRowsNotIn(freshKeys);
    QSet<qint64> shownKeys;
    for (const Row& row : m_rows)
        shownKeys.insert(row.counter);
    ReorderLike(fresh, shownKeys);

    // The rows kept are now in the order of fresh: what remains is to insert
    // the new ones, a run at a time, and to take the kept ones' values.
    std::size_t i = 0;
    // The loop keeps this rule: m_rows[0..i) equals fresh[0..i), and the rest of m_rows holds the
    // remaining kept rows in fresh order. So a kept fresh[i] is always m_rows[i]. Example: shown
    // A,B,C and fresh C,D,A. B is removed, leaving A,C; the reorder gives C,A; C takes its values;
    // D is inserted at row 1; A takes its values, giving C,D,A.
    while (i < fresh.size()) {
        if (shownKeys.contains(fresh[i].counter)) {
            m_rows[i] = std::move(fresh[i]);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < fresh.size() && !shownKeys.contains(fresh[end].counter))
            ++end;
        beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(end - 1));
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(i),
                      std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(i)),
                      std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(end)));
        endInsertRows();
        i = end;
    }
    // Any row may have changed; views repaint only what they show.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

template <typename Row> void CatalogListModel<Row>::RemoveRowsNotIn(const QSet<qint64>& keys) {
    // Walks up from the end, so erasing a run never shifts rows still to be checked. Each run of
    // missing rows goes in one removal. Example: five rows with rows 1, 2 and 4 missing from keys
    // remove 4..4, then 1..2.
    int last = rowCount() - 1;
    while (last >= 0) {
        if (keys.contains(RowAt(last).counter)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !keys.contains(RowAt(first - 1).counter))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

// Puts the rows shown in the order they have in fresh as one layout change
// that carries the views' persistent indexes along (a re-sort, a rename in an
// alphabetical list).
template <typename Row>
void CatalogListModel<Row>::ReorderLike(const std::vector<Row>& fresh, const QSet<qint64>& shownKeys) {
    // Positions count only kept rows, so they run from 0 to m_rows.size()-1 and fill the reordered
    // vector without gaps. Every shown counter is in fresh, since RemoveRowsNotIn ran first.
    QHash<qint64, int> newPosition;
    for (const Row& row : fresh) {
        if (shownKeys.contains(row.counter))
            newPosition.insert(row.counter, static_cast<int>(newPosition.size()));
    }
    bool inOrder = true;
    // When each row already sits at its new place, no layout change is announced.
    for (std::size_t i = 0; i < m_rows.size() && inOrder; ++i)
        inOrder = newPosition.value(m_rows[i].counter) == static_cast<int>(i);
    if (inOrder)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index moves to its row's new position in the same column before
    // layoutChanged. This keeps selections and current rows on the same catalog rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& old : from)
        to << index(newPosition.value(RowAt(old.row()).counter), old.column());
    std::vector<Row> reordered(m_rows.size());
    for (Row& row : m_rows)
        reordered[static_cast<std::size_t>(newPosition.value(row.counter))] = std::move(row);
    m_rows = std::move(reordered);
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

template <> Entity CategoryListModel::Shows() {
    return Entity::Category;
}

template <> QStringList CategoryListModel::Headers() {
    return {QStringLiteral("Category")};
}

template <> std::vector<store::CategoryRow> CategoryListModel::Read(store::CatalogDocument& document) {
    return document.Categories();
}

template <> QVariant CategoryListModel::Data(const store::CategoryRow& row, int, int role) const {
    if (IsText(role))
        return row.name;
    return role == Qt::ForegroundRole ? Grey(row.disabled) : QVariant();
}

template <> Entity SubCategoryListModel::Shows() {
    return Entity::SubCategory;
}

template <> QStringList SubCategoryListModel::Headers() {
    return {QStringLiteral("Sub Category")};
}

template <> std::vector<store::SubCategoryRow> SubCategoryListModel::Read(store::CatalogDocument& document) {
    // Cleared first, so an empty scope or a category no longer listed leaves sub categories in
    // normal colour; with several case-insensitive matches, the last one wins.
    m_categoryDisabled = false;
    if (m_category.isEmpty())
        return {};
    for (const store::CategoryRow& category : document.Categories()) {
        if (SameName(category.name, m_category))
            m_categoryDisabled = category.disabled;
    }
    return document.SubCategoriesOf(m_category);
}

template <> QVariant SubCategoryListModel::Data(const store::SubCategoryRow& row, int, int role) const {
    if (IsText(role))
        return row.name;
    // A sub category is grey when it is disabled or its category is.
    return role == Qt::ForegroundRole ? Grey(row.disabled || m_categoryDisabled) : QVariant();
}

template <> Entity ItemListModel::Shows() {
    return Entity::Item;
}

template <> QStringList ItemListModel::Headers() {
    return {QStringLiteral("Item Name"), QStringLiteral("Price")};
}

template <> std::vector<store::ItemRow> ItemListModel::Read(store::CatalogDocument& document) {
    if (m_category.isEmpty())
        return {};
    return document.ItemListOf(m_category, m_subCategory);
}

template <> QVariant ItemListModel::Data(const store::ItemRow& row, int column, int role) const {
    // Column 0 holds the name and column 1 the price text; only the price is aligned right.
    if (IsText(role))
        return column == 0 ? QVariant(row.name) : QVariant(PriceText(row.price));
    if (role == Qt::TextAlignmentRole && column == 1)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

// These explicit instantiations match the header's extern declarations, so the template's members
// are compiled only in this file.
template class CatalogListModel<store::CategoryRow>;
template class CatalogListModel<store::SubCategoryRow>;
template class CatalogListModel<store::ItemRow>;

QString PriceText(double price) {
    // The magnitude is formatted and the sign goes before the dollar: -12.5 becomes "-$" followed
    // by FormatMoney(12.5).
    return (price < 0 ? QStringLiteral("-$") : QStringLiteral("$")) +
           generate::FormatMoney(price < 0 ? -price : price);
}

} // namespace storemill::ui
