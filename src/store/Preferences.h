#pragma once

#include "Database.h"
#include "PreferenceFields.h"

#include <QString>
#include <QVariant>

// The catalog's preferences record: the single row of [preferences], read by
// every subsystem and written by the preference dialogs.
namespace storemill::store {

class Preferences {
public:
    // Reads the first row of [preferences], adding one that takes the field
    // defaults when the table is empty. db must outlive this object.
    explicit Preferences(Database& db);

    // Fields are found by name without regard to case ("Preferences item
    // image  max width" keeps its two blanks); an unknown name throws
    // DatabaseError. Null reads as empty, 0 or false. While an edit is open
    // they read the values set in it.
    QVariant Value(const QString& name) const;
    QString Text(const QString& name) const;
    qint64 Int(const QString& name) const;
    double Double(const QString& name) const;
    bool Bool(const QString& name) const;
    bool IsNull(const QString& name) const;
    bool Has(const QString& name) const;
    // The same by the field's entry in the preferences table.
    QVariant Value(Pref field) const { return Value(PrefName(field)); }
    QString Text(Pref field) const { return Text(PrefName(field)); }
    qint64 Int(Pref field) const { return Int(PrefName(field)); }
    double Double(Pref field) const { return Double(PrefName(field)); }
    bool Bool(Pref field) const { return Bool(PrefName(field)); }
    bool IsNull(Pref field) const { return IsNull(PrefName(field)); }
    bool Has(Pref field) const { return Has(PrefName(field)); }
    // The stored row as last read or written.
    const Row& Record() const { return m_row; }

    // Opens an edit: Set() collects values, Update() writes them all in one
    // statement inside one transaction, CancelEdit() drops them.
    void BeginEdit();
    // Sets a field of the open edit; throws DatabaseError for an unknown field
    // and std::logic_error when no edit is open.
    void Set(const QString& name, const QVariant& value);
    void Set(Pref field, const QVariant& value) { Set(PrefName(field), value); }
    // Writes the edit. When writing fails the stored row is unchanged and the
    // edit stays open.
    void Update();
    void CancelEdit();
    bool Editing() const { return m_editing; }

    // Reads the row again (after another part of the program wrote it directly).
    void Reload();
    // Writes one field of the stored row through db, which may be another
    // connection to the catalog (inside its transaction, when it has one);
    // a record reads the new value after Reload.
    static void WriteField(Database& db, Pref field, const QVariant& value);

private:
    Database& m_db;
    qint64 m_rowId = 0;
    Row m_row;
    Row m_edit;
    bool m_editing = false;
};

} // namespace storemill::store
