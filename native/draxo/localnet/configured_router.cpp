#include "native/draxo/localnet/configured_router.h"

#include "lib/json/writer.h"
#include "native/draxo/startopts/start_options.h"

namespace korvel::core::localnet {

runtime::Result<std::shared_ptr<localNetworkRouter>> configuredLocalRouter(
    runtime::Runtime& rt, std::shared_ptr<netplatform::SocketProtector> protector,
    std::shared_ptr<runtime::Dialer> physical, std::string_view features, const localRouterProfile& profile) {
  if (!protector || profile.freeProfile || profile.companyDevice) return std::shared_ptr<localNetworkRouter>{};
  // The member as raw text; a document that does not read counts as one without it.
  std::string rules;
  if (auto member = startopts::localDNSOption(features)) {
    auto text = json::writeCompact(*member, json::Utf8Policy::RefuseInvalid);
    if (!text) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid local DNS rules");
    rules = std::move(text).value();
    auto parsed = parseLocalDNSOverrides(rules);
    if (!parsed) return parsed.error();
  }
  auto source = std::make_shared<configuredLocalNetwork>(std::make_shared<protectorNetwork>(std::move(protector)),
                                                         std::move(rules));
  return newLocalNetRouter(rt, std::move(source), std::move(physical));
}

std::shared_ptr<localNetworkRouter> tunnelLocalRouter(runtime::Runtime& rt,
                                                      std::shared_ptr<localNetworkRouter> configured,
                                                      std::shared_ptr<netplatform::SocketProtector> protector,
                                                      std::shared_ptr<runtime::Dialer> physical,
                                                      const localRouterProfile& profile) {
  if (profile.companyDevice) return {};
  if (configured) return configured;
  if (!protector) return {};
  return newLocalNetRouter(rt, std::make_shared<protectorNetwork>(std::move(protector)), std::move(physical));
}

}  // namespace korvel::core::localnet
