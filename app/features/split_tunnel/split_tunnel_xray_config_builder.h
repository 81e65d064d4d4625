#pragma once

// SplitTunnelXrayConfigBuilder: the proxy engine's client configuration of a split tunnel,
// made from the resolved rules. Every distinct exit link becomes one outbound ("exit_0",
// "exit_1", ... in the order they are made, from the proxy outbound the share-link converter
// reads from the link); routing sends the backend's own hosts and addresses direct, then each
// rule's domain or address to its exit's outbound or to "direct". The engine sends traffic no
// rule matches through the first outbound: the default exit when one is given, else the
// first exit made.
//
//   std::optional<std::string> doc = SplitTunnelXrayConfigBuilder::build(
//       {{.target = "*.Example.test", .exitLink = "vless://..."}, {.target = "10.0.0.0/8"}});
//   // {"log":{"loglevel":"warning"},
//   //  "routing":{"domainStrategy":"AsIs","rules":[<api hosts>, <api addresses>,
//   //     {"type":"field","domain":["domain:example.test"],"outboundTag":"exit_0"},
//   //     {"type":"field","ip":["10.0.0.0/8"],"outboundTag":"direct"}]},
//   //  "outbounds":[{"tag":"exit_0",...},{"tag":"direct",...},{"tag":"blackhole",...}]}
//
// The Windows engine driver adds the local inbound and the DNS block when it sends the
// document. A link that does not convert makes no outbound and its rules are dropped; a
// rule whose target is blank is dropped too (an empty domain would match every name).

#include <optional>
#include <string>
#include <vector>

#include "app/features/split_tunnel/resolved_split_tunnel_rule.h"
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

  // The domain form of a rule's target: trimmed and lower-cased; kept as it is with a
  // "domain:", "full:", "regexp:" or "geosite:" prefix, else without trailing points and a
  // leading "*." or ".", prefixed with "domain:". Empty when nothing is left of the name.
  static std::string domainMatcher(const std::string& target);

  // The routes that keep the backend reachable outside the exits: its API host names and its
  // addresses (an empty list makes no rule).
  static std::vector<json::Json> backendDirectRules();
};

}  // namespace korvel::app
