#pragma once

#include "lib/runtime/result.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace korvel::core::tunnel {

// The per-application routes of a tunnel: application keys (owner paths, normalised: every
// "/" turned to "\", ASCII lower case) to a route hint ("direct", an exit name). Parsed
// from the runner's JSON object of texts, within fixed bounds. The tunnel keeps the
// current table and counts how flows used it.
class AppRoutes {
 public:
  static constexpr std::size_t kMaxText = 1 << 20;
  static constexpr std::size_t kMaxRoutes = 512;
  static constexpr std::size_t kMaxKey = 1024;
  static constexpr std::size_t kMaxHint = 64;

  // The routes of `text`: none (nullptr) for the empty text or an empty object; otherwise
  // the table, or an error whose text begins "app routes: ".
  static runtime::Result<std::shared_ptr<const AppRoutes>> parse(std::string_view text);

  // The hint for an application key (normalised here), or empty.
  std::string hintFor(std::string_view owner) const;
  std::size_t size() const { return _routes.size(); }

  // What flows did with the routes; updated by the dial path.
  struct Counters {
    std::atomic<std::uint64_t> lookups{0};
    std::atomic<std::uint64_t> hinted{0};
    std::atomic<std::uint64_t> direct{0};
    std::atomic<std::uint64_t> fallback{0};
  };
  Counters& counters() const { return _counters; }

  // "apps=2 lookups=0 hinted=0 direct=0 fallback=0".
  std::string status() const;

 private:
  std::map<std::string, std::string> _routes;
  mutable Counters _counters;
};

// Every "/" to "\" and ASCII lower case, as application keys are compared.
std::string normalizeOwner(std::string_view owner);

}  // namespace korvel::core::tunnel
