#pragma once

// Equality and hashing of the immutable value types, derived from the one list of fields that
// each type gives (`props()`, a tuple of references). Both are deep over lists, sets and maps;
// two NaNs compare equal; the hash maps -0.0 to 0.0 and every NaN to one value, so equal values
// always hash equally.

#include <QHashFunctions>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

class QString;
class QByteArray;

template <typename Derived>
class ValueEquality;

namespace value_equality {

namespace detail {

template <typename T>
concept ValueType = requires(const T &t)
{
    t.props();
    typename T::ValueEqualityTag;
};

template <typename T>
struct IsOptional : std::false_type
{};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type
{};

template <typename T>
struct IsTuple : std::false_type
{};
template <typename... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type
{};

template <typename T>
concept TextLike = std::same_as<T, QString> || std::same_as<T, QByteArray> || std::same_as<T, std::string>;

template <typename T>
concept MapLike = requires
{
    typename T::key_type;
    typename T::mapped_type;
}
&&requires(const T &t)
{
    t.begin();
    t.end();
    t.size();
    t.find(std::declval<const typename T::key_type &>());
};

template <typename T>
concept SetLike = !MapLike<T> && requires
{
    typename T::key_type;
}
&&requires(const T &t)
{
    t.begin();
    t.end();
    t.size();
    t.find(std::declval<const typename T::key_type &>());
};

template <typename T>
concept SequenceLike = !TextLike<T> && !MapLike<T> && !SetLike<T> && requires(const T &t)
{
    typename T::value_type;
    t.begin();
    t.end();
    t.size();
};

// Uniform access to map entries: Qt iterators expose key()/value(), the standard ones a pair.
template <typename It>
decltype(auto) entryKey(const It &it)
{
    if constexpr (requires { it.key(); })
        return it.key();
    else
        return (it->first);
}

template <typename It>
decltype(auto) entryValue(const It &it)
{
    if constexpr (requires { it.value(); })
        return it.value();
    else
        return (it->second);
}

inline size_t mix(size_t h)
{
    // splitmix64 finaliser: spreads every input bit over the result.
    uint64_t x = h + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return size_t(x ^ (x >> 31));
}

} // namespace detail

// Ordered combination.
inline size_t combine(size_t seed, size_t h)
{
    return detail::mix(seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)));
}

template <typename T>
bool deepEquals(const T &a, const T &b);
template <typename T>
size_t deepHash(const T &v);

template <typename T>
bool deepEquals(const T &a, const T &b)
{
    if constexpr (std::is_floating_point_v<T>) {
        return (std::isnan(a) && std::isnan(b)) || a == b;
    } else if constexpr (detail::IsTuple<T>::value) {
        return std::apply(
            [&](const auto &...xs) {
                return std::apply([&](const auto &...ys) { return (deepEquals(xs, ys) && ...); }, b);
            },
            a);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || deepEquals(*a, *b);
    } else if constexpr (detail::ValueType<T> || detail::TextLike<T>) {
        return a == b;
    } else if constexpr (detail::MapLike<T>) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto found = b.find(detail::entryKey(it));
            if (found == b.end() || !deepEquals(detail::entryValue(it), detail::entryValue(found)))
                return false;
        }
        return true;
    } else if constexpr (detail::SetLike<T>) {
        if (a.size() != b.size())
            return false;
        for (const auto &e : b) {
            if (a.find(e) == a.end())
                return false;
        }
        return true;
    } else if constexpr (detail::SequenceLike<T>) {
        if (a.size() != b.size())
            return false;
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
            if (!deepEquals(*ia, *ib))
                return false;
        }
        return true;
    } else {
        return a == b;
    }
}

template <typename T>
size_t deepHash(const T &v)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(v))
            return 0x7ff8000000000000ULL;
        const double d = v == 0 ? 0.0 : double(v); // -0.0 and 0.0 are equal, so hash alike
        return std::hash<double>{}(d);
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(std::underlying_type_t<T>(v));
    } else if constexpr (std::is_integral_v<T>) {
        return std::hash<T>{}(v);
    } else if constexpr (detail::IsTuple<T>::value) {
        return std::apply(
            [](const auto &...xs) {
                size_t seed = 0;
                ((seed = combine(seed, deepHash(xs))), ...);
                return seed;
            },
            v);
    } else if constexpr (detail::IsOptional<T>::value) {
        return v.has_value() ? combine(1, deepHash(*v)) : 0x5bd1e995;
    } else if constexpr (detail::ValueType<T>) {
        return v.hash();
    } else if constexpr (detail::MapLike<T>) {
        size_t sum = 0;
        for (auto it = v.begin(); it != v.end(); ++it)
            sum += detail::mix(combine(deepHash(detail::entryKey(it)), deepHash(detail::entryValue(it))));
        return combine(v.size(), sum);
    } else if constexpr (detail::SetLike<T>) {
        size_t sum = 0;
        for (const auto &e : v)
            sum += detail::mix(deepHash(e));
        return combine(v.size(), sum);
    } else if constexpr (detail::SequenceLike<T>) {
        size_t seed = size_t(v.size());
        for (const auto &e : v)
            seed = combine(seed, deepHash(e));
        return seed;
    } else if constexpr (requires { qHash(v, size_t(0)); }) {
        return qHash(v, size_t(0));
    } else {
        return std::hash<T>{}(v);
    }
}

} // namespace value_equality

// Base of the value types. A type lists its fields once:
//     struct Point : ValueEquality<Point> { int x; int y; auto props() const { return std::tie(x, y); } };
// and gets ==, != and a hash (also as qHash and std::hash). A type whose payload is shared may
// define `bool sharesPayloadWith(const Derived &)` to shortcut the comparison of two copies.
template <typename Derived>
class ValueEquality
{
public:
    using ValueEqualityTag = void;

    size_t hash() const { return value_equality::deepHash(self().props()); }

    friend bool operator==(const Derived &a, const Derived &b)
    {
        if (&a == &b)
            return true;
        if constexpr (requires { a.sharesPayloadWith(b); }) {
            if (a.sharesPayloadWith(b))
                return true;
        }
        return value_equality::deepEquals(a.props(), b.props());
    }

    friend size_t qHash(const Derived &v, size_t seed = 0) { return value_equality::combine(seed, v.hash()); }

private:
    const Derived &self() const { return static_cast<const Derived &>(*this); }
};

namespace std {
template <typename T>
requires derived_from<T, ValueEquality<T>>
struct hash<T>
{
    size_t operator()(const T &v) const { return v.hash(); }
};
} // namespace std
