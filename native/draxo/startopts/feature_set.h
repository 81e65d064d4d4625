#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace korvel::core::startopts {

// Feature names with an effect in the core.
inline constexpr std::string_view kFeatureV2 = "v2";
inline constexpr std::string_view kFeatureD2Hybrid = "d2_hybrid";
inline constexpr std::string_view kFeatureD2BulkLearn = "d2_bulk_learn";
inline constexpr std::string_view kFeatureDraxo2Standby = "draxo2_standby";
inline constexpr std::string_view kFeatureV1PipelinedAuth = "v1_ssh_pipelined_auth";

// The names a feature grant switched on. Empty without a grant and for every rejected one.
class FeatureSet {
 public:
  FeatureSet() = default;
  FeatureSet(std::initializer_list<std::string_view> names);

  void add(std::string_view name) { _names.emplace(name); }
  bool has(std::string_view name) const { return _names.find(name) != _names.end(); }
  bool empty() const { return _names.empty(); }
  std::size_t size() const { return _names.size(); }
  // In byte order, for logs.
  const std::set<std::string, std::less<>>& names() const { return _names; }

  friend bool operator==(const FeatureSet&, const FeatureSet&) = default;

 private:
  std::set<std::string, std::less<>> _names;
};

}  // namespace korvel::core::startopts
