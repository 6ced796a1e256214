/*
 * Rewrites stored preference values so that each matches the type its column declares in the
 * database. It walks every field of the preferences record and converts each value through
 * InFieldType. It gathers the values that differ in type or content, then applies them all in one
 * ChangePreferences call. Progress is reported after each field as (done, total).
 */
#include "PreferenceTypes.h"

#include "CatalogDocument.h"
#include "Schema.h"

#include <utility>
#include <vector>

namespace storemill::store {

namespace {

// The value as its field's type stores it; an invalid variant when the type
// has no plainer form (pictures) or the value is Null.
QVariant InFieldType(const Row& row, const QString& name, FieldType type) {
    if (row.IsNull(name))
        return {};
    switch (type) {
    case FieldType::Boolean:
        // Booleans are stored as -1 for true and 0 for false, as qlonglong.
        return QVariant(static_cast<qlonglong>(row.Bool(name) ? -1 : 0));
    case FieldType::Integer:
    case FieldType::Long:
        return QVariant(static_cast<qlonglong>(row.Int(name)));
    case FieldType::Double:
        return QVariant(row.Double(name));
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(row.Text(name));
    case FieldType::LongBinary:
        break;
    }
    return {};
}

} // namespace

void ConvertPreferenceTypes(CatalogDocument& document, const std::function<void(int, int)>& progress) {
    const Row& row = document.Prefs().Record();
    const QStringList names = row.Names();
    const QString table = QString::fromLatin1(kPreferencesTable);
    std::vector<std::pair<QString, QVariant>> converted;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // Fields with no column type in the database are left alone but still count toward
        // progress.
        if (const std::optional<FieldType> type = document.Db().ColumnType(table, name)) {
            const QVariant value = InFieldType(row, name, *type);
            const QVariant& stored = row.Value(name);
            // The type is compared too, because QVariant equality can treat numbers of different
            // types as equal, such as int 5 and qlonglong 5.
            if (value.isValid() && (value.typeId() != stored.typeId() || value != stored))
                converted.emplace_back(name, value);
        }
        if (progress)
            progress(i + 1, static_cast<int>(names.size()));
    }
    // When nothing differs, ChangePreferences is not called at all.
    if (converted.empty())
        return;
    document.ChangePreferences([&](Preferences& preferences) {
        for (const auto& [name, value] : converted)
            preferences.Set(name, value);
    });
}

} // namespace storemill::store
