#include "platform/toolkit/http/headers.h"

#include <algorithm>

#include "lib/text/ascii_case.h"

namespace korvel::toolkit::http {

bool Headers::sameName(std::string_view a, std::string_view b) { return text::equalsIgnoringAsciiCase(a, b); }

Headers::Headers(std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) set(e.first, e.second);
}

void Headers::set(std::string_view name, std::string value) {
  auto first = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return sameName(e.first, name); });
  if (first == _entries.end()) {
    _entries.emplace_back(std::string(name), std::move(value));
    return;
  }
  first->second = std::move(value);
  const std::size_t keep = static_cast<std::size_t>(first - _entries.begin());
  std::size_t i = 0;
  std::erase_if(_entries, [&](const Entry& e) { return i++ > keep && sameName(e.first, name); });
}

void Headers::add(std::string_view name, std::string value) { _entries.emplace_back(std::string(name), std::move(value)); }

bool Headers::remove(std::string_view name) {
  return std::erase_if(_entries, [&](const Entry& e) { return sameName(e.first, name); }) > 0;
}

bool Headers::contains(std::string_view name) const {
  return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return sameName(e.first, name); });
}

std::optional<std::string> Headers::value(std::string_view name) const {
  for (const Entry& e : _entries) {
    if (sameName(e.first, name)) return e.second;
  }
  return std::nullopt;
}

std::vector<std::string> Headers::values(std::string_view name) const {
  std::vector<std::string> out;
  for (const Entry& e : _entries) {
    if (sameName(e.first, name)) out.push_back(e.second);
  }
  return out;
}

void Headers::setAll(const Headers& other) {
  for (const Entry& e : other._entries) set(e.first, e.second);
}

}  // namespace korvel::toolkit::http
