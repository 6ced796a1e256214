/*
 * Builds the preference field table once, on first use, from the X-macro list. The Pref enum comes
 * from the same list, so each Pref's value is its row index. PrefInfo, PrefName and PrefColumn
 * therefore index the table directly. FindPref keeps a lazily built hash of case-folded names.
 * Retired names are indexed by RetiredPref in the same way.
 */
#include "PreferenceFields.h"

#include "Schema.h"

#include <QHash>

namespace storemill::store {

namespace {

// Str and NoDefault are what the list's default arguments expand to. NoDefault is an invalid
// QVariant, which marks a column with no default.
QVariant Str(const char* text) {
    return QVariant(QString::fromUtf8(text));
}
const QVariant NoDefault;

std::vector<PrefField> MakeTable() {
    std::vector<PrefField> table;
// Rows are pushed in list order, which keeps each row's index equal to its Pref value.
#define STOREMILL_PREF_ROW(id, name, type, def)                                                              \
    table.push_back({Pref::id, QStringLiteral(name), FieldType::type, QVariant(def)});
    STOREMILL_PREFERENCE_FIELDS(STOREMILL_PREF_ROW)
#undef STOREMILL_PREF_ROW
    return table;
}

} // namespace

const std::vector<PrefField>& PreferenceFieldTable() {
    static const std::vector<PrefField> table = MakeTable();
    return table;
}

const PrefField& PrefInfo(Pref field) {
    // Relies on the table index matching the enum value, as MakeTable ensures.
    return PreferenceFieldTable()[static_cast<std::size_t>(field)];
}

const QString& PrefName(Pref field) {
    return PrefInfo(field).name;
}

std::optional<Pref> FindPref(const QString& name) {
    // Keys are case-folded, so "store name" finds StoreName. If two names fold alike,
    // QHash::insert keeps the later one.
    static const QHash<QString, Pref> byName = [] {
        QHash<QString, Pref> names;
        for (const PrefField& field : PreferenceFieldTable())
            names.insert(field.name.toCaseFolded(), field.id);
        return names;
    }();
    const auto found = byName.constFind(name.toCaseFolded());
    if (found == byName.cend())
        return std::nullopt;
    return *found;
}

FieldDef PrefColumn(Pref field) {
    const PrefField& info = PrefInfo(field);
    return FieldDef{info.name, info.type, info.defaultValue, 0, false};
}

const QString& RetiredPrefName(RetiredPref field) {
    static const std::vector<QString> names = {
#define STOREMILL_RETIRED_PREF_NAME(id, name, type, def) QStringLiteral(name),
        STOREMILL_RETIRED_PREFERENCE_FIELDS(STOREMILL_RETIRED_PREF_NAME)
#undef STOREMILL_RETIRED_PREF_NAME
    };
    // The vector is built in list order, so RetiredPref values index it directly.
    return names[static_cast<std::size_t>(field)];
}

const std::vector<std::pair<Pref, QVariant>>& NewCatalogPreferenceValues() {
    // The colours are those a template set without template.ini gives: white
    // background, black text, blue links, purple visited and red active links
    // (red + 256 * green + 65536 * blue).
    static const std::vector<std::pair<Pref, QVariant>> values = {
        {Pref::ColorBackground, 0xFFFFFF},
        {Pref::ColorText, 0},
        {Pref::ColorLink, 255 * 65536},
        {Pref::ColorVlink, 128 + 128 * 65536},
        {Pref::ColorAlink, 255},
        {Pref::MarginTop, 0},
        {Pref::MarginLeft, 0},
        {Pref::MarginUseTop, false},
        {Pref::MarginUseLeft, false},
        {Pref::PreferencesNavVertical, false},
        {Pref::InternationalWeightUnits, QStringLiteral("Lbs")},
        {Pref::PublishTolerance, 5},
    };
    return values;
}

} // namespace storemill::store
