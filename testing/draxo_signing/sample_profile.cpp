/*
 * Builds fixed sample documents for tests to sign. sampleFreeProfile starts from sampleProfile and
 * adds the free-tier members, and both take their key lines from sampleKeyLine, so two calls with
 * the same time give equal profiles. The two plan functions stand apart from the profiles, but
 * sampleFreePlan repeats values of sampleFreeProfile and has to change along with it.
 */
#include "testing/draxo_signing/sample_profile.h"

#include "lib/crypto/ed25519.h"
#include "lib/ssh/public_key.h"

namespace korvel::testing::draxo_signing {

// The fill byte alone decides the key: 0x11 gives the host key and 0x22 the credential below, so
// different fills stand for different keys without any key material stored here.
std::string sampleKeyLine(std::uint8_t fill) {
  const crypto::Bytes seed(crypto::kEd25519SeedSize, fill);
  return ssh::PublicKey::ed25519(crypto::ed25519PublicKeyFromSeed(seed)).authorizedKeyText();
}

core::draxo::Profile sampleProfile(time::WallTime now) {
  core::draxo::Profile profile;
  profile.Protocol = "korvel-draxo";
  profile.ProfileSchemaVersion = 1;
  profile.WireMajor = 1;
  profile.DeviceID = std::string(kSampleDeviceID);
  // Rounded down to a whole second before the hour is added: a time of 12:00:00.7 gives 13:00:00,
  // slightly less than an hour ahead.
  profile.ExpiresAt = std::chrono::floor<std::chrono::seconds>(now) + std::chrono::hours(1);
  profile.Endpoint = {.Host = "192.0.2.10",
                      .Port = 22,
                      .Username = std::string(kSampleUsername),
                      .HostKey = sampleKeyLine(0x11)};
  profile.Credential = {.KeyID = "device-key-1", .PublicKey = sampleKeyLine(0x22)};
  profile.Subsystem = "korvel-draxo";
  profile.DNS = {"10.203.0.1"};
  profile.MTU = 1280;
  profile.RequiredFeatures = {"tcp", "udp"};
  return profile;
}

core::split::Plan samplePlan(std::int64_t revision) {
  return {.Revision = revision,
          .EntryServiceID = "svc-1",
          .Rules = {{.Domains = {"*.example.com"}, .Destination = "direct"},
                    {.Networks = {"10.0.0.0/8"}, .Destination = "exit-2"}},
          .Others = "exit-1"};
}

// The policy's domains, in this order, are those of the first rule of sampleFreePlan, and the
// default exit city 34 is both one of the selected cities and the "exit-34" of that plan.
core::draxo::Profile sampleFreeProfile(time::WallTime now) {
  core::draxo::Profile profile = sampleProfile(now);
  profile.ProfileType = "free";
  profile.FreeSessionID = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
  profile.FreePolicy = core::draxo::FreeProfilePolicy{.Mandatory = true,
                                                      .CountryCode = "DE",
                                                      .RulesVersion = "rules-3",
                                                      .Domains = {"bank.example", "*.gov.example"},
                                                      .RateKbps = 10000,
                                                      .MaxLocations = 2,
                                                      .SelectedCityIDs = {12, 34},
                                                      .DefaultExitCityID = 34};
  return profile;
}

// Swapping the two domains, or giving the first rule networks as well, makes the signed pair fail
// verification.
core::split::Plan sampleFreePlan() {
  return {.Revision = 3,
          .EntryServiceID = "free-de",
          .Rules = {{.Domains = {"bank.example", "*.gov.example"}, .Destination = "direct"},
                    {.Networks = {"192.168.0.0/16"}, .Destination = "block"}},
          .Others = "exit-34"};
}

}  // namespace korvel::testing::draxo_signing
