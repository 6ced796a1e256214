/*
 * Keeps a copy of the first [preferences] row and, on top of it, an optional edit of pending
 * values. Every read looks in the open edit first and falls back to the copy. Set accepts only
 * names the copy has. Update writes the whole edit in one transaction, then Reload refreshes the
 * copy and closes the edit. WriteField writes the table directly, so an instance sees that value
 * only after its next Reload.
 */
#include "Preferences.h"

#include "Schema.h"

#include <stdexcept>

namespace storemill::store {

Preferences::Preferences(Database& db) : m_db(db) {
    Reload();
}

void Preferences::Reload() {
    const QString table = QString::fromUtf8(kPreferencesTable);
    auto first =
        m_db.QueryFirst({QStringLiteral("SELECT rowid AS id FROM [preferences] ORDER BY rowid LIMIT 1"), {}});
    // An empty table gets one inserted empty Row, which takes the column defaults; its rowid is
    // kept for every later update.
    m_rowId = first ? first->Int(QStringLiteral("id")) : m_db.InsertRow(table, Row());
    auto row = m_db.QueryFirst({QStringLiteral("SELECT * FROM [preferences] WHERE rowid = ?"), {m_rowId}});
    if (!row)
        throw DatabaseError(1, QStringLiteral("the preferences row could not be read"));
    m_row = *row;
    // Reloading closes any open edit, so values that were set but not written are dropped.
    m_edit = Row();
    m_editing = false;
}

// The subquery picks the same first row by rowid that Reload picks, so no instance or rowid is
// needed.
void Preferences::WriteField(Database& db, Pref field, const QVariant& value) {
    // The record is the table's first row.
    db.Execute(
        QStringLiteral("UPDATE [preferences] SET ") + QuoteName(PrefName(field)) +
            QStringLiteral(" = ? WHERE rowid = (SELECT rowid FROM [preferences] ORDER BY rowid LIMIT 1)"),
        {value});
}

QVariant Preferences::Value(const QString& name) const {
    if (m_editing && m_edit.Has(name))
        return m_edit.Value(name);
    return m_row.Value(name);
}

QString Preferences::Text(const QString& name) const {
    return m_editing && m_edit.Has(name) ? m_edit.Text(name) : m_row.Text(name);
}

qint64 Preferences::Int(const QString& name) const {
    return m_editing && m_edit.Has(name) ? m_edit.Int(name) : m_row.Int(name);
}

double Preferences::Double(const QString& name) const {
    return m_editing && m_edit.Has(name) ? m_edit.Double(name) : m_row.Double(name);
}

bool Preferences::Bool(const QString& name) const {
    return m_editing && m_edit.Has(name) ? m_edit.Bool(name) : m_row.Bool(name);
}

bool Preferences::IsNull(const QString& name) const {
    return IsNullValue(Value(name));
}

bool Preferences::Has(const QString& name) const {
    return m_row.Has(name);
}

void Preferences::BeginEdit() {
    m_edit = Row();
    m_editing = true;
}

void Preferences::Set(const QString& name, const QVariant& value) {
    if (!m_editing)
        throw std::logic_error("preferences set without an open edit");
    // Written under the field's own name, so the edit can only touch fields the row has.
    for (const QString& field : m_row.Names()) {
        // The value is stored under the row's own spelling, so setting a name and then the same
        // name in other case replaces one entry instead of adding two.
        if (field.compare(name, Qt::CaseInsensitive) == 0) {
            m_edit.Set(field, value);
            return;
        }
    }
    throw DatabaseError(1, QStringLiteral("There is no field named \"%1\".").arg(name));
}

void Preferences::Update() {
    if (!m_editing)
        throw std::logic_error("preferences updated without an open edit");
    // An empty edit writes nothing but still reloads, which closes the edit.
    if (m_edit.Size() > 0) {
        Transaction transaction(m_db);
        m_db.UpdateRows(QString::fromUtf8(kPreferencesTable), m_edit, QStringLiteral("rowid = ?"), {m_rowId});
        transaction.Commit();
    }
    Reload();
}

void Preferences::CancelEdit() {
    m_edit = Row();
    m_editing = false;
}

} // namespace storemill::store
