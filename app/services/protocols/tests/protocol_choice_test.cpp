#include <gtest/gtest.h>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using T = VPNProtocolType;
using F = VPNProtocolFactory;

// A summary-form service offering the entries given as (id, artefact kind) pairs.
ActiveServicePtr offering(std::initializer_list<std::pair<const char*, const char*>> entries) {
  json::Json protocols = json::Json::array();
  for (const auto& [id, kind] : entries) protocols.push_back({{"id", id}, {"artefact_kinds", json::Json::array({kind})}});
  return ActiveService::fromJson({{"id", "moved"}, {"configuration_summary", true}, {"protocols", protocols}});
}

TEST(ProtocolChoice, AfterALocationChange) {
  struct Case {
    const char* name;
    ActiveServicePtr service;
    T before;
    std::optional<T> want;
  };
  const Case cases[] = {
      {"still offered", offering({{"korvel", "peer1_conf"}, {"vless", "client_url_txt"}}), T::korvel, T::korvel},
      {"korvel gone, vless offered", offering({{"vless", "client_url_txt"}, {"wireguard", "peer1_conf"}}), T::korvel,
       T::vless},
      {"korvel gone, neither offered", offering({{"openvpn", "client_ovpn"}, {"hysteria", "client_yaml"}}), T::korvel,
       T::openvpn},
      {"another kind gone", offering({{"vless", "client_url_txt"}, {"wireguard", "peer1_conf"}}), T::openvpn,
       T::wireguard},
      {"nothing offered", offering({}), T::korvel, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(F::resolveProtocolAfterLocationChange(*c.service, c.before), c.want) << c.name;
}

TEST(ProtocolChoice, TheLastLeadingProtocol) {
  struct Case {
    std::vector<T> kinds;
    std::optional<T> want;
  };
  const Case cases[] = {
      {{T::korvelDraxo}, std::nullopt},
      {{T::wireguard, T::vless}, std::nullopt},
      {{}, std::nullopt},
      {{T::korvelDraxo, T::wireguard}, T::korvelDraxo},
      {{T::wireguard, T::korvelDraxo}, T::korvelDraxo},
      {{T::korvelDraxo, T::korvelDraxo}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(F::lastLeadingProtocol(c.kinds), c.want);
}

}  // namespace
}  // namespace korvel::app
