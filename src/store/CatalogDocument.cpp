/*
 * Opens, reads and writes one catalog file. Open runs Prepare, which checks the file on a
 * read-only look, upgrades an older catalog pass by pass and only then makes it writable. Load
 * then opens the database and reads the preferences record, version, page extension and item
 * order. The readers turn query results into typed rows with the converters below and the Rows
 * template, and writes go through Change or ChangePreferences, which announce them once they are
 * written. LetGo closes the catalog and notes it as intact; it runs from the destructor and from
 * Reload, and anything using Prefs needs a successful Load first.
 */
#include "CatalogDocument.h"

#include "Catalog.h"
#include "IntactCatalogs.h"
#include "TemplateSet.h"
#include "Upgrade.h"

#include "shell/Log.h"
#include "shell/Settings.h"
#include "shell/Version.h"

#include <QFile>

namespace storemill::store {

namespace {

// Wraps a bare reason in an otherwise default CatalogCheck, so that a refusal found here reads
// like one found by the file check itself.
shell::Failure NotCatalog(const QString& path, const QString& reason) {
    CatalogCheck check;
    check.reason = reason;
    return CatalogRefusal(path, check);
}

// Makes a write-protected catalog writable again, telling the log.
shell::Status ResetReadOnlyAttribute(const QString& path) {
    // When the owner can already write, nothing is logged or changed. Otherwise both write bits
    // are added to the permissions already there, and the others are kept as they were.
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    if (permissions & QFileDevice::WriteOwner)
        return shell::Done();
    shell::WriteLog(QStringLiteral("Resetting read only attribute on database file ") + path + u'.',
                    shell::LogLevel::Terse);
    // When setting the permissions fails, the file stays read-only and the refusal carries the
    // message for the merchant.
    if (!QFile::setPermissions(path, permissions | QFileDevice::WriteOwner | QFileDevice::WriteUser))
        return CatalogRefusal(
            path, QStringLiteral("The file is read-only and its read-only attribute could not be reset."));
    shell::WriteLog(QStringLiteral("Attributes reset successfully, continuing to load database."),
                    shell::LogLevel::Terse);
    return shell::Done();
}

// Tells a Null field (nullopt) from an empty text. An unknown field name throws DatabaseError,
// because Row::IsNull goes through Row::Value.
std::optional<QString> OptionalText(const Row& row, const char* field) {
    const QString name = QString::fromLatin1(field);
    if (row.IsNull(name))
        return std::nullopt;
    return row.Text(name);
}

// The braces fill CategoryRow in its member order, so a change to that struct's order must be made
// here too. Field names are matched without regard to case, and a missing column throws.
CategoryRow ToCategory(const Row& row) {
    return CategoryRow{row.Int(QStringLiteral("Counter")),      row.Text(QStringLiteral("Category")),
                       row.Text(QStringLiteral("Description")), OptionalText(row, "Welcome"),
                       row.Bool(QStringLiteral("Disabled")),    row.Bool(QStringLiteral("Label As New"))};
}

SubCategoryRow ToSubCategory(const Row& row) {
    return SubCategoryRow{row.Int(QStringLiteral("Counter")),
                          row.Text(QStringLiteral("Category")),
                          row.Text(QStringLiteral("Sub Category")),
                          row.Text(QStringLiteral("Description")),
                          OptionalText(row, "Welcome"),
                          row.Bool(QStringLiteral("Disabled")),
                          row.Bool(QStringLiteral("Label As New"))};
}

// The fields an item list reads.
ItemRow ToListedItem(const Row& row) {
    // Only these six members are filled; every other member of ItemRow keeps its default, so rows
    // from ItemListOf carry no descriptions or flags.
    ItemRow item;
    item.counter = row.Int(QStringLiteral("Counter"));
    item.category = row.Text(QStringLiteral("Category"));
    item.subCategory = row.Text(QStringLiteral("Sub Category"));
    item.name = row.Text(QStringLiteral("Product Name"));
    item.catalogNumber = row.Text(QStringLiteral("Catalog Number"));
    item.price = row.Double(QStringLiteral("Price"));
    return item;
}

// Builds on ToListedItem so that both converters read the shared fields the same way. The photo is
// not read here; PhotoOf fetches it on its own.
ItemRow ToItem(const Row& row) {
    ItemRow item = ToListedItem(row);
    item.shortDescription = row.Text(QStringLiteral("Short Description"));
    item.description = row.Text(QStringLiteral("Description"));
    item.imagePlacement = row.Text(QStringLiteral("Image Placement"));
    item.weight = row.Double(QStringLiteral("Weight"));
    item.imageQuality = row.Int(QStringLiteral("Image Quality"));
    item.labelAsNew = row.Bool(QStringLiteral("Label As New"));
    item.disabled = row.Bool(QStringLiteral("Disabled"));
    item.changed = row.Bool(QStringLiteral("changed"));
    item.imageChanged = row.Bool(QStringLiteral("Image Changed"));
    item.photoSize = row.Int(QStringLiteral("Photo Size"));
    return item;
}

// Each row is converted as soon as the cursor reaches it, before the next Next overwrites the
// cursor's row. The cursor hands its statement back when it goes out of scope, also when convert
// throws.
template <typename T, typename Convert>
std::vector<T> Rows(Database& db, const SqlQuery& query, Convert convert) {
    std::vector<T> rows;
    Cursor cursor(db, query);
    while (cursor.Next())
        rows.push_back(convert(cursor.Current()));
    return rows;
}

} // namespace

shell::Result<QString> CatalogDocument::Prepare(const QString& path) {
    // The version of the last upgrade pass. Starting at -1 lets the first pass through for any
    // version of 0 or more. Example with current version 5: a file at 3 is upgraded from 3,
    // rechecked, upgraded from 4, and at 5 it is accepted. A pass that leaves it at 3 meets 3 <= 3
    // and is refused.
    int lastUpgradedFrom = -1;
    for (;;) {
        // Everything is checked on a read-only look first, and the file made
        // writable only for what will really be done, so that a file this
        // program must refuse is left exactly as it was.
        const CatalogCheck check = CheckCatalogFile(path);
        // The check's own reason (missing, not a catalog, damaged) goes into the refusal
        // unchanged.
        if (check.status != CatalogCheck::Status::Catalog)
            return CatalogRefusal(path, check);
        // A version text that QString::toInt cannot read gives 0, so it goes down the upgrade
        // path, where CanUpgradeCatalog decides.
        const int version = check.version.toInt();
        if (version > shell::kVersionCode)
            return CatalogRefusal(path, QStringLiteral("This catalog was created with a newer version of "
                                                       "Storemill. Please obtain the newest version of "
                                                       "Storemill to open this file."));
        // The template set is settled before the file is made writable, so a catalog refused for
        // its theme keeps its read-only attribute.
        if (version == shell::kVersionCode) {
            shell::Result<QString> theme = ChooseThemeDirectory(check.themePreference);
            if (!theme)
                return theme.Error();
            if (const shell::Status writable = ResetReadOnlyAttribute(path); !writable)
                return writable.Error();
            return theme;
        }
        // An upgrade pass that did not move the version on would loop for ever.
        if (version <= lastUpgradedFrom)
            return NotCatalog(path,
                              QStringLiteral("its version %1 could not be upgraded").arg(check.version));
        lastUpgradedFrom = version;
        // The upgrade is judged possible before anything is written, then the file is made
        // writable, then upgraded. The loop then checks the file afresh rather than trusting the
        // pass.
        if (const shell::Status possible = CanUpgradeCatalog(path, check.version); !possible)
            return possible.Error();
        if (const shell::Status writable = ResetReadOnlyAttribute(path); !writable)
            return writable.Error();
        if (const shell::Status upgraded = UpgradeCatalog(path, check.version); !upgraded)
            return upgraded.Error();
    }
}

shell::Result<std::unique_ptr<CatalogDocument>> CatalogDocument::Open(const QString& path,
                                                                      Database::Users users) {
    // Everything that may refuse the file runs before a document exists, so a refused file never
    // reaches LetGo.
    const shell::Result<QString> prepared = Prepare(path);
    if (!prepared)
        return prepared.Error();
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<CatalogDocument> document(new CatalogDocument);
    // This must be set before Load, which passes it on to Database::Open.
    document->m_users = users;
    // When Load fails it has already reset the preferences and closed the database, so the
    // destructor's LetGo finds no path and notes nothing.
    if (const shell::Status loaded = document->Load(path, prepared.Value()); !loaded)
        return loaded.Error();
    return document;
}

CatalogDocument::~CatalogDocument() {
    LetGo();
}

// A path is kept only when the database is open and the preferences record was read, that is,
// after a successful Load. The preferences object goes first because it was built over the
// database. RememberIntact runs after Close, when the file is no longer held.
void CatalogDocument::LetGo() {
    // Only a catalog that was checked and loaded got here; what it holds now
    // was written by this program.
    const QString path = m_database.IsOpen() && m_preferences ? m_database.Path() : QString();
    m_preferences.reset();
    m_database.Close();
    if (!path.isEmpty())
        RememberIntact(path);
}

shell::Status CatalogDocument::Load(const QString& path, const QString& themeDirectory) {
    try {
        // Dropped first, so that a reload never leaves a preferences object over a connection that
        // Database::Open is about to replace.
        m_preferences.reset();
        m_database.Open(path, Database::Mode::ReadWrite, m_users);
        m_preferences = std::make_unique<Preferences>(m_database);
        m_version = m_preferences->Text(Pref::Version).trimmed();
        m_themeDirectory = themeDirectory;
        m_pageExtension = store::PageExtension(m_preferences->Value(Pref::HTMLFile));
        // The item order comes from the program's settings on each load, not from the catalog.
        SetItemSortOrder(shell::Settings().orderBy);
    } catch (const DatabaseError& error) {
        m_preferences.reset();
        m_database.Close();
        return CatalogRefusal(path, FailedCheck(error));
    }
    return shell::Done();
}

void CatalogDocument::SetItemSortOrder(int sortOrder) {
    // Values outside 1..4 store 0; for example 7 gives a sort order of 0.
    m_sortOrder = sortOrder >= 1 && sortOrder <= 4 ? sortOrder : 0;
    m_sortField = ItemSortField(sortOrder);
}

std::vector<CategoryRow> CatalogDocument::Categories() {
    // Whether categories sort alphabetically is read from the preferences on each call, so a
    // changed preference shows in the next list.
    return Rows<CategoryRow>(m_database, CategoryList(Prefs().Bool(Pref::PreferencesSortCatsAlphabetically)),
                             ToCategory);
}

std::vector<SubCategoryRow> CatalogDocument::SubCategoriesOf(const QString& category) {
    return Rows<SubCategoryRow>(
        m_database,
        store::SubCategoriesOf(category, Prefs().Bool(Pref::PreferencesSortSubCatsAlphabetically)),
        ToSubCategory);
}

std::vector<ItemRow> CatalogDocument::ItemsOf(const QString& category, const QString& subCategory) {
    // Both item readers use the sort field set by the last SetItemSortOrder.
    return Rows<ItemRow>(m_database, ItemDetailsOf(category, subCategory, m_sortField), ToItem);
}

std::vector<ItemRow> CatalogDocument::ItemListOf(const QString& category, const QString& subCategory) {
    return Rows<ItemRow>(m_database, store::ItemListOf(category, subCategory, m_sortField), ToListedItem);
}

bool CatalogDocument::HasItems() {
    // LIMIT 1 stops at the first row found, whatever the size of the table.
    return m_database.QueryFirst({QStringLiteral("SELECT [Counter] FROM [products] LIMIT 1"), {}})
        .has_value();
}

std::optional<ItemRow> CatalogDocument::Item(qint64 counter) {
    // nullopt when no item has this counter.
    if (const std::optional<Row> row = m_database.QueryFirst(ItemDetails(counter)))
        return ToItem(*row);
    return std::nullopt;
}

QByteArray CatalogDocument::PhotoOf(qint64 counter) {
    // Empty both when no item has this counter and when its Photo is Null; a caller cannot tell
    // the two apart.
    if (const std::optional<Row> row = m_database.QueryFirst(PhotoOfItem(counter)))
        return row->Bytes(QStringLiteral("Photo"));
    return QByteArray();
}

std::vector<OptionRow> CatalogDocument::OptionsOfItem(qint64 counter) {
    return Rows<OptionRow>(
        m_database, store::OptionsOfItem(counter, QString(), OptionRowOrder::Stored), [](const Row& row) {
            return OptionRow{row.Int(QStringLiteral("Product ID")), row.Text(QStringLiteral("Option")),
                             row.Text(QStringLiteral("Option Value")),
                             row.Double(QStringLiteral("Price Difference"))};
        });
}

std::vector<OrderFormField> CatalogDocument::OrderFormFields(OrderForm form) {
    // Every field of the form is returned, whatever OrderFieldFilter::All includes.
    return Rows<OrderFormField>(m_database, store::OrderFormFields(form, OrderFieldFilter::All),
                                [](const Row& row) {
                                    return OrderFormField{row.Int(QStringLiteral("Order")),
                                                          row.Bool(QStringLiteral("Group Divider")),
                                                          row.Text(QStringLiteral("Name")),
                                                          row.Text(QStringLiteral("Field Name")),
                                                          row.Int(QStringLiteral("Size")),
                                                          row.Int(QStringLiteral("Max Length")),
                                                          row.Bool(QStringLiteral("Required")),
                                                          row.Bool(QStringLiteral("Password Field")),
                                                          row.Bool(QStringLiteral("Pre Order Form Field"))};
                                });
}

void CatalogDocument::Change(const std::function<void(Database&)>& work,
                             const std::vector<ChangeEvent>& events) {
    {
        // The transaction's scope ends before any signal is sent. When work or Commit throws, the
        // Transaction destructor rolls back to its savepoint and the exception leaves before any
        // event is emitted. Inside an outer Transaction, Commit only releases the savepoint, and
        // the events are still sent at once.
        Transaction transaction(m_database);
        work(m_database);
        transaction.Commit();
    }
    for (const ChangeEvent& event : events)
        Q_EMIT Changed(event);
}

void CatalogDocument::ChangePreferences(const std::function<void(Preferences&)>& edit) {
    Preferences& preferences = Prefs();
    preferences.BeginEdit();
    try {
        edit(preferences);
        preferences.Update();
    } catch (...) {
        preferences.CancelEdit();
        throw;
    }
    // HTMLFile may have been among the edited values, so the extension is read again.
    m_pageExtension = store::PageExtension(preferences.Value(Pref::HTMLFile));
    Q_EMIT PreferencesChanged();
}

shell::Status CatalogDocument::Reload() {
    // The path is read before LetGo, because Database::Close clears it.
    const QString path = Path();
    LetGo();
    const shell::Result<QString> prepared = Prepare(path);
    // From here on a failure leaves the document closed with no preferences, so Prefs must not be
    // used until a later Reload succeeds.
    if (!prepared)
        return prepared.Error();
    const shell::Status loaded = Load(path, prepared.Value());
    if (loaded)
        Q_EMIT CatalogReplaced();
    return loaded;
}

} // namespace storemill::store
