#pragma once

// The table behind each wire enumeration: member, wire word and member name, in the
// enumeration's order, so the word, the text form and the reading come from one row.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app::detail {

template <class E>
struct WireRow {
  E member;
  std::string_view word;
  std::string_view name;
};

template <class E, std::size_t N>
const WireRow<E>& wireRow(const std::array<WireRow<E>, N>& table, E member) {
  for (const WireRow<E>& row : table) {
    if (row.member == member) return row;
  }
  return table.front();  // unreachable: every member has a row
}

template <class E, std::size_t N>
std::optional<E> wireMember(const std::array<WireRow<E>, N>& table, std::optional<std::string_view> word) {
  if (!word) return std::nullopt;
  for (const WireRow<E>& row : table) {
    if (row.word == *word) return row.member;
  }
  return std::nullopt;
}

template <class E, std::size_t N>
std::string wireText(std::string_view typeName, const std::array<WireRow<E>, N>& table, E member) {
  return std::string(typeName) + "." + std::string(wireRow(table, member).name);
}

}  // namespace korvel::app::detail
