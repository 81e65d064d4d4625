#pragma once

// DomainEntry: one domain of the signed domain configuration, with what it is for and
// whether it may be used.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

struct DomainEntry {
  enum class Role { siteMirror, api, door, mailLinks };
  // standby entries are ignored everywhere; blocked entries stay usable but go last.
  enum class Status { active, blocked, standby };

  static constexpr std::int64_t kDefaultPriority = 1000;

  std::string host;  // lower case; may begin with "*." (a wildcard entry)
  Role role = Role::api;
  Status status = Status::active;
  std::int64_t priority = kDefaultPriority;
  std::optional<std::string> apiPath;  // begins with "/"

  bool isWildcard() const { return host.starts_with("*."); }
  bool usable() const { return status != Status::standby; }
  bool blocked() const { return status == Status::blocked; }
  // The host without a leading "*.".
  std::string_view domain() const { return isWildcard() ? std::string_view(host).substr(2) : std::string_view(host); }

  friend bool operator==(const DomainEntry&, const DomainEntry&) = default;
};

}  // namespace korvel::app
