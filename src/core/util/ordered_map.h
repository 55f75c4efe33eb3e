#pragma once

#include <QHash>
#include <QList>

#include <utility>

// A map that iterates in insertion order; replacing a value keeps its position. Lookups go
// through a hash index, so large maps (counts per category) stay fast.
template <typename K, typename V>
class OrderedMap
{
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using const_iterator = typename QList<value_type>::const_iterator;

    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    const_iterator find(const K &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? end() : m_entries.cbegin() + *it;
    }
    bool contains(const K &key) const { return m_index.contains(key); }

    // The value under `key`, or `fallback`.
    V value(const K &key, const V &fallback = V()) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? fallback : m_entries[*it].second;
    }
    const V *pointer(const K &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
    }

    void insert(const K &key, V value)
    {
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_entries[*it].second = std::move(value);
            return;
        }
        m_index.insert(key, m_entries.size());
        m_entries.append(value_type(key, std::move(value)));
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

private:
    QList<value_type> m_entries;
    QHash<K, qsizetype> m_index;
};
