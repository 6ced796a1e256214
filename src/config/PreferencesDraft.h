#pragma once

#include "store/Database.h"
#include "store/PreferenceFields.h"

#include <QString>
#include <QVariant>

namespace storemill::store {
class Preferences;
}

// The catalog preferences dialog's working copy of the preferences record.
// The dialog's tabs and every sub-dialog it opens read and change this copy;
// nothing reaches the stored record until the dialog is confirmed.
namespace storemill::config {

class PreferencesDraft {
public:
    PreferencesDraft() = default;
    // A copy of the stored record as it stands.
    static PreferencesDraft From(const store::Preferences& stored);

    // Reads as the stored record does: Null reads as empty, 0 or false.
    QVariant Value(store::Pref field) const;
    QString Text(store::Pref field) const;
    qint64 Int(store::Pref field) const;
    double Double(store::Pref field) const;
    bool Bool(store::Pref field) const;
    bool IsNull(store::Pref field) const;
    // Whether the record has the field at all: catalogs made before a field
    // was added lack it, and read it as Null.
    bool Has(store::Pref field) const;

    void Set(store::Pref field, const QVariant& value);
    // True when Set was called for the field since the copy was made.
    bool Changed(store::Pref field) const;

    // Sets every changed value into the record's open edit, as
    // CatalogDocument::ChangePreferences hands it out:
    //     document.ChangePreferences([&](store::Preferences& p) { draft.WriteTo(p); });
    void WriteTo(store::Preferences& stored) const;

    // Set by the Initial Page dialog when a change takes effect only after a
    // restart of the program.
    bool restartNeeded = false;
    // Set by the Image Settings dialog when the stored image size was lowered,
    // so confirming the preferences offers to resample the stored photos.
    bool imageSizeLowered = false;

private:
    store::Row m_values;
    QStringList m_changed; // lower-case names of the fields Set since From
};

} // namespace storemill::config
