#include "app/services/split_tunnel/split_tunnel_xray_config_builder.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "lib/json/writer.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "platform/proxy_links/share_link.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

namespace {

using json::Json;

// The exits of one build: link to tag and tag to outbound, both in the order they were made,
// and the number the next tag takes.
class ExitTable {
 public:
  // The tag of the link's outbound; none when the link gives no outbound. A new link uses up
  // a number whether or not it converts, and a link that failed is tried again (under a new
  // number) when it comes up again.
  std::optional<std::string> tagFor(const std::string& link) {
    if (const auto known = _tags.find(link); known != _tags.end()) return known->second;
    std::string tag = SplitTunnelXrayConfigBuilder::kExitTagPrefix + std::to_string(_counter++);
    std::optional<Json> outbound = SplitTunnelXrayConfigBuilder::_outboundFromUrl(link, tag);
    if (!outbound) return std::nullopt;
    _tags.emplace(link, tag);
    _outbounds.emplace_back(tag, std::move(*outbound));
    return tag;
  }
  bool empty() const { return _outbounds.empty(); }
  std::vector<std::pair<std::string, Json>>& outbounds() { return _outbounds; }

 private:
  std::map<std::string, std::string> _tags;
  std::vector<std::pair<std::string, Json>> _outbounds;
  int _counter = 0;
};

Json fieldRule(const char* matcher, Json values, const std::string& outboundTag) {
  return Json{{"type", "field"}, {matcher, std::move(values)}, {"outboundTag", outboundTag}};
}

bool hasPrefix(const std::string& text, std::initializer_list<const char*> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&text](const char* prefix) { return text.starts_with(prefix); });
}

Json namedOutbound(const char* tag, const char* protocol) {
  return Json{{"tag", tag}, {"protocol", protocol}, {"settings", Json::object()}};
}

}  // namespace

std::string SplitTunnelXrayConfigBuilder::formatDomainTarget(const std::string& target) {
  std::string name = text::unicodeTrimmedAsciiLower(target);
  if (hasPrefix(name, {"domain:", "full:", "regexp:", "geosite:"})) return name;
  while (!name.empty() && name.back() == '.') name.pop_back();
  if (name.starts_with("*.")) {
    name.erase(0, 2);
  } else if (name.starts_with(".")) {
    name.erase(0, 1);
  }
  return "domain:" + name;
}

std::vector<Json> SplitTunnelXrayConfigBuilder::controlPlaneRules() {
  // Every host the app may talk to the backend through, the current one and the emergency
  // doors included; a host that is an address itself is in the address rule.
  Json domains = Json::array();
  for (const std::string& host : ApiEndpoint::allKnownHosts()) {
    if (host.empty() || toolkit::io::net::IpAddress::parse(host)) continue;
    Json matcher = "domain:" + text::unicodeTrimmedAsciiLower(host);
    if (std::find(domains.begin(), domains.end(), matcher) == domains.end()) domains.push_back(std::move(matcher));
  }
  Json addresses = Json::array();
  for (const std::string& address : DraxoStartOptions::backendAddresses()) addresses.push_back(address);
  // The engine refuses a rule without a condition, so an empty list makes no rule.
  std::vector<Json> rules;
  if (!domains.empty()) rules.push_back(fieldRule("domain", std::move(domains), kDirectTag));
  if (!addresses.empty()) rules.push_back(fieldRule("ip", std::move(addresses), kDirectTag));
  return rules;
}

std::optional<Json> SplitTunnelXrayConfigBuilder::_outboundFromUrl(const std::string& link, const std::string& tag) {
  proxy_links::ShareLinkConversion converted = proxy_links::convertShareLink(text::trimUnicodeSpace(link));
  if (!converted.ok()) return std::nullopt;
  const Json& outbounds = converted.document()["outbounds"];
  if (!outbounds.is_array() || outbounds.empty() || !outbounds[0].is_object()) return std::nullopt;
  Json outbound = outbounds[0];
  outbound["tag"] = tag;
  return outbound;
}

std::optional<std::string> SplitTunnelXrayConfigBuilder::build(const std::vector<ResolvedSplitTunnelRule>& rules,
                                                               const std::optional<std::string>& defaultExitUrl) {
  ExitTable exits;
  Json routingRules = Json::array();
  for (Json& rule : controlPlaneRules()) routingRules.push_back(std::move(rule));
  for (const ResolvedSplitTunnelRule& rule : rules) {
    if (rule.targetType != RelayRuleTargetType::domain && rule.targetType != RelayRuleTargetType::ip) continue;
    std::string outboundTag = kDirectTag;
    if (rule.exitUrl) {
      std::optional<std::string> tag = exits.tagFor(*rule.exitUrl);
      if (!tag) continue;
      outboundTag = std::move(*tag);
    }
    if (rule.targetType == RelayRuleTargetType::domain) {
      std::string matcher = formatDomainTarget(rule.target);
      // "domain:" alone would match every name.
      if (matcher == "domain:") continue;
      routingRules.push_back(fieldRule("domain", Json::array({std::move(matcher)}), outboundTag));
    } else {
      if (text::trimUnicodeSpace(rule.target).empty()) continue;
      routingRules.push_back(fieldRule("ip", Json::array({rule.target}), outboundTag));
    }
  }
  // Looked up after the rules: a link a rule used keeps its tag, a new one takes the next number.
  std::optional<std::string> defaultTag;
  if (defaultExitUrl) defaultTag = exits.tagFor(*defaultExitUrl);
  if (exits.empty()) return std::nullopt;

  Json outbounds = Json::array();
  std::vector<std::pair<std::string, Json>>& made = exits.outbounds();
  if (defaultTag) {
    const auto first = std::find_if(made.begin(), made.end(), [&](const auto& entry) { return entry.first == *defaultTag; });
    std::rotate(made.begin(), first, first + 1);
  }
  for (auto& [tag, outbound] : made) outbounds.push_back(std::move(outbound));
  outbounds.push_back(namedOutbound(kDirectTag, "freedom"));
  outbounds.push_back(namedOutbound(kBlackholeTag, "blackhole"));

  Json document = Json::object();
  document["log"] = Json{{"loglevel", "warning"}};
  document["outbounds"] = std::move(outbounds);
  document["routing"] = Json{{"domainStrategy", "AsIs"}, {"rules", std::move(routingRules)}};
  json::Result<std::string> written = json::writeCompact(document, json::Utf8Policy::RefuseInvalid);
  if (!written) return std::nullopt;
  return std::move(written).value();
}

}  // namespace korvel::app
