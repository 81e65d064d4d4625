#include "native/draxo/core/draxo2/handshake/features.h"

#include <algorithm>
#include <set>

#include "lib/crypto/hex.h"
#include "lib/text/number_text.h"

namespace korvel::core::draxo2 {
namespace {

constexpr std::size_t kMaxFeatures = 16;
constexpr std::size_t kMaxFeatureName = 32;
constexpr std::size_t kSessionIDBytes = 16;
constexpr std::string_view kFlowsPrefix = "flows-";
// The range a "flows-" wish may name: beyond what max_flows of a hello can say, up to what
// settings may grant.
constexpr std::uint64_t kLeastFlowsWish = 4097;
constexpr std::uint64_t kMostFlowsWish = 8192;

bool isFeatureByte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

bool validToken(std::string_view s) {
  return !s.empty() && s.size() <= kMaxFeatureName && std::all_of(s.begin(), s.end(), isFeatureByte);
}

bool validFeatureList(const std::optional<std::vector<std::string>>& a) {
  if (!a || a->size() > kMaxFeatures) return false;
  std::set<std::string_view> seen;
  for (const std::string& name : *a) {
    if (!validToken(name) || !seen.insert(name).second) return false;
  }
  return true;
}

bool validHexID(std::string_view s) { return crypto::isLowerHex(s, 2 * kSessionIDBytes); }

std::uint32_t flowsWanted(std::uint32_t field, const std::optional<std::vector<std::string>>& features) {
  std::uint32_t want = field;
  if (!features) return want;
  for (const std::string& name : *features) {
    if (!name.starts_with(kFlowsPrefix)) continue;
    const std::string_view digits = std::string_view(name).substr(kFlowsPrefix.size());
    const auto n = text::wholeNumber(digits);
    if (!n || digits.front() == '0' || *n < kLeastFlowsWish || *n > kMostFlowsWish) continue;
    want = std::max(want, static_cast<std::uint32_t>(*n));
  }
  return want;
}

}  // namespace korvel::core::draxo2
