#pragma once

// Headers: an ordered list of name/value pairs, names compared without regard to case.
// Request headers keep one value per name (set replaces); response headers keep every
// line of a repeated header as its own value (Set-Cookie), with names in lower case.
//
//   Headers h;  h.set("Content-Type", "application/json");
//   h.value("content-type")      // "application/json" (first value), nullopt when absent
//   h.values("set-cookie")       // every value, in arrival order

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::toolkit::http {

class Headers {
 public:
  using Entry = std::pair<std::string, std::string>;

  Headers() = default;
  Headers(std::initializer_list<Entry> entries);

  // Replaces every value of the name (the first entry keeps its place), or appends.
  void set(std::string_view name, std::string value);
  // Appends another value of the name.
  void add(std::string_view name, std::string value);
  // Removes every value of the name; answers whether there was one.
  bool remove(std::string_view name);

  bool contains(std::string_view name) const;
  std::optional<std::string> value(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;

  // Entries of `other` set over these (one value per name, as set() does).
  void setAll(const Headers& other);

  const std::vector<Entry>& entries() const { return _entries; }
  bool empty() const { return _entries.empty(); }
  std::size_t size() const { return _entries.size(); }

  friend bool operator==(const Headers&, const Headers&) = default;

  static bool sameName(std::string_view a, std::string_view b);

 private:
  std::vector<Entry> _entries;
};

}  // namespace korvel::toolkit::http
