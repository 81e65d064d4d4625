/*
 * Builds the default terms of the test drive: two single candidates and one entry with two exits,
 * all sharing one endpoint. Terms not set here keep the initial values of the struct, so the list
 * of doors starts empty.
 */
#include "testing/backend/nopay/nopay_settings.h"

namespace korvel::testing::backend {

namespace {

// The host key of the test node (the free nodes fixture's), when the node names none.
constexpr const char* kTestNodeHostKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIIEZf+qiL8hj6RDkhv+5kdW+QEPhCfKl+kcI9k0RILLk";

// A node of the fixture catalogue's place (group id, city id and package id).
struct Place {
  const char* groupId;
  const char* cityId;
  // None for a place without a package, as for the Moscow entry below.
  std::optional<std::int64_t> packageId;
};

NopayNode node(const char* cid, const char* label, const char* country, const char* countryName,
               const char* cityName, const char* region, const DraxoNodeEndpoint& endpoint, Place place) {
  // ruOpen is not set here, so it stays empty unless a test fills it in.
  NopayNode n;
  n.groupId = place.groupId;
  n.cityId = place.cityId;
  n.packageId = place.packageId;
  n.cid = cid;
  n.label = label;
  n.country = country;
  n.countryName = countryName;
  n.cityName = cityName;
  n.region = region;
  n.endpoint = endpoint;
  return n;
}

}  // namespace

NopaySettings NopaySettings::defaults() {
  return defaults(DraxoNodeEndpoint{.host = "198.51.100.10", .port = 22, .hostKey = kTestNodeHostKey});
}

NopaySettings NopaySettings::defaults(const DraxoNodeEndpoint& given) {
  DraxoNodeEndpoint endpoint = given;
  // A caller may give just host and port; a host key it does give is kept.
  if (endpoint.hostKey.empty()) endpoint.hostKey = kTestNodeHostKey;
  NopaySettings s;
  s.singles = {node("c-de-fra", "Frankfurt", "DE", "Germany", "Frankfurt", "de-fra", endpoint, {"de", "fra", 202}),
               node("c-nl-ams", "Amsterdam", "NL", "Netherlands", "Amsterdam", "nl-ams", endpoint, {"nl", "ams", 201})};
  NopayEntry moscow;
  moscow.node = node("e-ru-msk", "Moscow", "RU", "Russia", "Moscow", "ru-msk", endpoint, {"ru", "msk", std::nullopt});
  // The exits repeat the places of the singles under cids of their own: "x-de-fra" and "c-de-fra"
  // both carry de, fra and 202. Look routes up by cid, since the place ids do not tell an exit
  // from a single.
  moscow.exits = {NopayExit{.rank = 1, .node = node("x-de-fra", "Frankfurt", "DE", "Germany", "Frankfurt", "de-fra",
                                                      endpoint, {"de", "fra", 202}), .pingMs = 40},
                  NopayExit{.rank = 2, .node = node("x-nl-ams", "Amsterdam", "NL", "Netherlands", "Amsterdam",
                                                      "nl-ams", endpoint, {"nl", "ams", 201}), .pingMs = 48}};
  s.entries = {std::move(moscow)};
  return s;
}

}  // namespace korvel::testing::backend
