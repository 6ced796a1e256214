#pragma once

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

// Where each item counter stands in a list of items. Counters are mostly
// small and close together (the catalog numbers its items as they are
// added), which a plain table looks up faster than a hash and fills without
// rehashing; a counter far beyond the others goes into a hash instead, so
// the table never grows to more than about twice the number of items.
namespace storemill::generate {

class CounterIndex {
public:
    void clear() {
        m_table.clear();
        m_far.clear();
        m_count = 0;
    }

    void insert(qint64 counter, int index) {
        ++m_count;
        if (counter >= 0 && counter < static_cast<qint64>(m_table.size())) {
            m_table[static_cast<size_t>(counter)] = index;
            return;
        }
        const qint64 reach = 2 * m_count + 4096;
        if (counter >= 0 && counter < reach) {
            m_table.resize(std::max(static_cast<size_t>(counter) + 1, m_table.size() * 2), kNone);
            m_table[static_cast<size_t>(counter)] = index;
            return;
        }
        m_far.insert(counter, index);
    }

    std::optional<int> find(qint64 counter) const {
        if (counter >= 0 && counter < static_cast<qint64>(m_table.size())) {
            const int index = m_table[static_cast<size_t>(counter)];
            if (index != kNone)
                return index;
        }
        const auto found = m_far.constFind(counter);
        if (found == m_far.constEnd())
            return std::nullopt;
        return *found;
    }

    // Like QHash::value: 0 for a counter not in the list.
    int value(qint64 counter) const { return find(counter).value_or(0); }

private:
    static constexpr int kNone = -1;
    std::vector<int> m_table; // counter -> index, kNone where none
    QHash<qint64, int> m_far;
    qint64 m_count = 0;
};

} // namespace storemill::generate
