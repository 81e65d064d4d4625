/*
 * Assembles the proxy engine's JSON document in one pass over the resolved rules. A rule's link is
 * exchanged for an outbound tag by a collector local to the call, which converts a link on first
 * use and remembers the result; the rule then becomes a routing entry bearing that tag. Backend
 * rules go in ahead of these, and the collected outbounds move into the document after the loop.
 * Order matters in both lists: the engine takes the first matching rule and falls back to the
 * first outbound.
 */
#include "app/features/split_tunnel/split_tunnel_xray_config_builder.h"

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

// The exit outbounds made so far, one per distinct link.
class ExitOutbounds {
 public:
  // The tag of the link's outbound; none when the link does not convert.
  std::optional<std::string> tagFor(const std::string& link) {
    // A failed conversion is remembered too, as an empty optional, so a bad link shared by ten
    // rules is tried once. The key is the untrimmed link, so two links that differ only in outer
    // spaces give two outbounds.
    if (const auto known = _tags.find(link); known != _tags.end()) return known->second;
    std::optional<std::string> tag;
    proxy_links::ShareLinkConversion converted = proxy_links::convertShareLink(text::trimUnicodeSpace(link));
    if (converted.ok()) {
      const Json& outbounds = converted.document()["outbounds"];
      if (outbounds.is_array() && !outbounds.empty() && outbounds[0].is_object()) {
        Json outbound = outbounds[0];
        // The number is the count of outbounds made so far, so failed links leave no gap: good,
        // bad, good gives exit_0 and exit_1.
        tag = SplitTunnelXrayConfigBuilder::kExitTagPrefix + std::to_string(_made.size());
        outbound["tag"] = *tag;
        _made.push_back(std::move(outbound));
      }
    }
    _tags.emplace(link, tag);
    return tag;
  }
  std::vector<Json> take() && { return std::move(_made); }
  bool empty() const { return _made.empty(); }

 private:
  std::map<std::string, std::optional<std::string>> _tags;
  std::vector<Json> _made;
};

Json fieldRule(const char* matcher, Json values, const std::string& outboundTag) {
  return Json{{"type", "field"}, {matcher, std::move(values)}, {"outboundTag", outboundTag}};
}

bool hasPrefix(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

std::string SplitTunnelXrayConfigBuilder::domainMatcher(const std::string& target) {
  std::string name = text::unicodeTrimmedAsciiLower(target);
  if (hasPrefix(name, {"domain:", "full:", "regexp:", "geosite:"})) return name;
  while (!name.empty() && name.back() == '.') name.pop_back();
  // For example, " *.Example.Test. " is trimmed and lower-cased, loses its last point above and
  // its "*." here, and ends as "domain:example.test". In the engine a "domain:" matcher covers the
  // name and its subdomains, so the wildcard is not needed.
  if (name.starts_with("*.")) {
    name.erase(0, 2);
  } else if (name.starts_with(".")) {
    name.erase(0, 1);
  }
  if (name.empty()) return {};
  return "domain:" + name;
}

std::vector<Json> SplitTunnelXrayConfigBuilder::backendDirectRules() {
  Json domains = Json::array();
  for (const std::string& host : ApiEndpoint::allKnownHosts()) {
    // Hosts that parse as IP addresses are left out here, since a domain matcher compares names.
    if (!toolkit::io::net::IpAddress::parse(host)) domains.push_back("domain:" + text::unicodeTrimmedAsciiLower(host));
  }
  Json addresses = Json::array();
  for (const std::string& address : DraxoStartOptions::backendAddresses()) addresses.push_back(address);
  std::vector<Json> rules;
  if (!domains.empty()) rules.push_back(fieldRule("domain", std::move(domains), kDirectTag));
  if (!addresses.empty()) rules.push_back(fieldRule("ip", std::move(addresses), kDirectTag));
  return rules;
}

std::optional<std::string> SplitTunnelXrayConfigBuilder::build(const std::vector<ResolvedSplitTunnelRule>& rules,
                                                               const std::optional<std::string>& defaultExitUrl) {
  ExitOutbounds exits;
  // The default exit's outbound is made first, so that it leads the outbounds.
  if (defaultExitUrl) (void)exits.tagFor(*defaultExitUrl);

  Json routingRules = Json::array();
  for (Json& rule : backendDirectRules()) routingRules.push_back(std::move(rule));
  for (const ResolvedSplitTunnelRule& rule : rules) {
    std::string outboundTag = kDirectTag;
    if (rule.exitLink) {
      std::optional<std::string> tag = exits.tagFor(*rule.exitLink);
      // No direct rule takes the place of one whose link failed; its traffic goes on to the later
      // rules and, if none matches, to the first outbound.
      if (!tag) continue;
      outboundTag = std::move(*tag);
    }
    if (rule.targetType == RelayRuleTargetType::domain) {
      std::string matcher = domainMatcher(rule.target);
      if (matcher.empty()) continue;
      routingRules.push_back(fieldRule("domain", Json::array({std::move(matcher)}), outboundTag));
    } else if (rule.targetType == RelayRuleTargetType::ip) {
      const std::string_view address = text::trimUnicodeSpace(rule.target);
      if (address.empty()) continue;
      routingRules.push_back(fieldRule("ip", Json::array({std::string(address)}), outboundTag));
    }
  }
  // Direct rules alone yield no document, while a default exit that converts is enough even
  // without rules.
  if (exits.empty()) return std::nullopt;

  Json outbounds = Json::array();
  for (Json& outbound : std::move(exits).take()) outbounds.push_back(std::move(outbound));
  outbounds.push_back(Json{{"tag", kDirectTag}, {"protocol", "freedom"}, {"settings", Json::object()}});
  outbounds.push_back(Json{{"tag", kBlackholeTag}, {"protocol", "blackhole"}, {"settings", Json::object()}});

  Json document = Json::object();
  document["log"] = Json{{"loglevel", "warning"}};
  document["routing"] = Json{{"domainStrategy", "AsIs"}, {"rules", std::move(routingRules)}};
  document["outbounds"] = std::move(outbounds);
  // Invalid UTF-8 in the document, say in a rule's target, makes the write fail, and the caller
  // gets none rather than altered text.
  json::Result<std::string> written = json::writeCompact(document, json::Utf8Policy::RefuseInvalid);
  if (!written) return std::nullopt;
  return std::move(written).value();
}

}  // namespace korvel::app
