/*
 * Holds a copy of the stored preferences record and a list of the fields changed since it was
 * made. Reads of a field the record lacks return an empty string, 0, false or a null QVariant. Set
 * records each field's lower-case name once, and WriteTo sends back only those fields, so a field
 * that was never Set keeps its stored value.
 */
#include "PreferencesDraft.h"

#include "store/Preferences.h"

namespace storemill::config {

using store::Pref;
using store::PrefName;

PreferencesDraft PreferencesDraft::From(const store::Preferences& stored) {
    PreferencesDraft draft;
    draft.m_values = stored.Record();
    return draft;
}

QVariant PreferencesDraft::Value(Pref field) const {
    return m_values.Has(PrefName(field)) ? m_values.Value(PrefName(field)) : QVariant();
}

QString PreferencesDraft::Text(Pref field) const {
    return m_values.Has(PrefName(field)) ? m_values.Text(PrefName(field)) : QString();
}

qint64 PreferencesDraft::Int(Pref field) const {
    return m_values.Has(PrefName(field)) ? m_values.Int(PrefName(field)) : 0;
}

double PreferencesDraft::Double(Pref field) const {
    return m_values.Has(PrefName(field)) ? m_values.Double(PrefName(field)) : 0.0;
}

bool PreferencesDraft::Bool(Pref field) const {
    return m_values.Has(PrefName(field)) && m_values.Bool(PrefName(field));
}

bool PreferencesDraft::IsNull(Pref field) const {
    return !m_values.Has(PrefName(field)) || m_values.IsNull(PrefName(field));
}

bool PreferencesDraft::Has(Pref field) const {
    return m_values.Has(PrefName(field));
}

// Names are stored lower-case so that Changed and the duplicate check do not depend on how
// PrefName cases them. A field Set twice is listed once and written in the order it was first Set.
void PreferencesDraft::Set(Pref field, const QVariant& value) {
    m_values.Set(PrefName(field), value);
    const QString key = PrefName(field).toLower();
    if (!m_changed.contains(key))
        m_changed.append(key);
}

bool PreferencesDraft::Changed(Pref field) const {
    return m_changed.contains(PrefName(field).toLower());
}

void PreferencesDraft::WriteTo(store::Preferences& stored) const {
    for (const QString& key : m_changed)
        stored.Set(key, m_values.Value(key));
}

} // namespace storemill::config
