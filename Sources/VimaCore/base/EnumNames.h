#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

// What enumerations ending with a `count_` case share; see EnumNames below.
namespace Enums {

template <typename E>
constexpr std::size_t caseCount = static_cast<std::size_t>(E::count_);

// Every case in declaration order, for lists shown in that order and for
// tests that go through them all.
template <typename E>
constexpr std::array<E, caseCount<E>> allCases() {
    std::array<E, caseCount<E>> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

// For an enumeration's other per-case tables (labels, flags), which are
// looked up by position: one row per case, in declaration order.
template <typename Rows, typename Row, typename E>
constexpr bool rowPerCaseInOrder(const Rows& rows, E Row::*key) {
    std::size_t i = 0;
    for (const Row& row : rows)
        if (row.*key != static_cast<E>(i++)) return false;
    return i == caseCount<E>;
}

// Not constexpr, so that calling it stops the compiler at a faulty table.
inline void tableMustNameEveryCaseOnceInOrder() {}

}  // namespace Enums

// The raw names of an enumeration's cases, one table per enumeration.
//
// An enumeration with raw names ends with a `count_` case that only counts the
// others: it has no name and is never a value. Its table names every other
// case once, in declaration order, and the compiler refuses a table that
// misses, repeats or reorders a case:
//
//   constexpr EnumNames<LeftoverKind> kindNames{
//       {LeftoverKind::application, "application"},
//       ...
//   };
//   std::string_view name(LeftoverKind kind) { return kindNames.name(kind); }
template <typename E>
class EnumNames {
public:
    consteval EnumNames(std::initializer_list<std::pair<E, std::string_view>> rows) {
        if (rows.size() != names_.size()) Enums::tableMustNameEveryCaseOnceInOrder();
        std::size_t i = 0;
        for (const auto& [value, text] : rows) {
            if (value != static_cast<E>(i) || text.empty()) Enums::tableMustNameEveryCaseOnceInOrder();
            for (std::size_t j = 0; j < i; ++j)
                if (names_[j] == text) Enums::tableMustNameEveryCaseOnceInOrder();
            names_[i++] = text;
        }
    }

    // Empty for `count_`, which no value holds.
    constexpr std::string_view name(E value) const {
        const auto i = static_cast<std::size_t>(value);
        return i < names_.size() ? names_[i] : std::string_view{};
    }

    // The case of a raw name, compared exactly.
    constexpr std::optional<E> parse(std::string_view raw) const {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == raw) return static_cast<E>(i);
        return std::nullopt;
    }

private:
    std::array<std::string_view, Enums::caseCount<E>> names_{};
};
