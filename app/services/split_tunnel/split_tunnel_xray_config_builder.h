#pragma once

// SplitTunnelXrayConfigBuilder: the proxy engine's document of a split tunnel, made from the
// resolved rules. Every distinct exit link becomes one outbound tagged "exit_" and a number
// (0, 1, ... in the order the links come up; a link that does not convert still uses up its
// number), taken from the first outbound that the client-link parser of platform/proxy_links
// reads from the link. Routing sends the backend's own hosts and addresses direct first, so
// the control plane stays reachable whatever the rules say, then each rule's domain or
// address to its exit's outbound or to "direct". The engine sends what no rule matches
// through the first outbound: the default exit when one is given, else the first exit made.
//
//   std::optional<std::string> doc = SplitTunnelXrayConfigBuilder::build(
//       {{.target = "video.example.com", .exitUrl = "vless://..."},
//        {.target = "10.0.0.0/8", .targetType = RelayRuleTargetType::ip}});
//   // {"log":{"loglevel":"warning"},
//   //  "outbounds":[{...,"tag":"exit_0"},{"tag":"direct",...},{"tag":"blackhole",...}],
//   //  "routing":{"domainStrategy":"AsIs","rules":[<api hosts>,<api addresses>,
//   //     {"type":"field","domain":["domain:video.example.com"],"outboundTag":"exit_0"},
//   //     {"type":"field","ip":["10.0.0.0/8"],"outboundTag":"direct"}]}}
//
// The document has no inbound and no DNS block: the Windows engine driver adds them when it
// sends the document. A rule whose link does not convert is left out; a domain rule whose
// name is blank is left out too (an empty matcher would match every name). None when no exit
// outbound was made at all. Nothing here throws or keeps state between calls.

#include <optional>
#include <string>
#include <vector>

#include "app/services/split_tunnel/resolved_split_tunnel_rule.h"
#include "lib/json/json.h"

namespace korvel::app {

class SplitTunnelXrayConfigBuilder {
 public:
  static constexpr const char* kDirectTag = "direct";
  static constexpr const char* kBlackholeTag = "blackhole";
  static constexpr const char* kExitTagPrefix = "exit_";

  // The document as compact JSON text; none when no exit outbound was made.
  static std::optional<std::string> build(const std::vector<ResolvedSplitTunnelRule>& rules,
                                          const std::optional<std::string>& defaultExitUrl = std::nullopt);

  // The matcher of a "domain" array: trimmed and lower-cased; kept as it is with a "domain:",
  // "full:", "regexp:" or "geosite:" prefix, else without trailing points and one leading
  // "*." (or else one leading "."), prefixed with "domain:". "*.Example.COM." gives
  // "domain:example.com".
  static std::string formatDomainTarget(const std::string& target);

  // The two rules that keep the backend reachable outside the exits, made afresh: every API
  // host name the app knows ("domain:" each, distinct, candidates first) and the backend's
  // addresses, both to "direct". A list that comes out empty makes no rule.
  static std::vector<json::Json> controlPlaneRules();

  // The first outbound of the engine configuration the client link describes, with its
  // "tag" set to `tag`; none when the parser does not read the link or gives no outbound
  // object. The split connect also uses it to refuse an exit whose link is malformed.
  static std::optional<json::Json> _outboundFromUrl(const std::string& link, const std::string& tag);
};

}  // namespace korvel::app
