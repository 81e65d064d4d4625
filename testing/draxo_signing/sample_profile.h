#pragma once

// Profiles that pass every check, for tests to sign as they are or with one change:
//
//   Profile profile = sampleProfile(now);
//   profile.MTU = 1400;                      // the one change under test
//   auto envelope = signProfile(root, profile);

#include "native/draxo/core/profile/profile.h"
#include "native/draxo/core/split/plan.h"

namespace korvel::testing::draxo_signing {

// The device id of the samples and the user name a node knows it by.
inline constexpr std::string_view kSampleDeviceID = "0123456789abcdef0123456789abcdef";
inline constexpr std::string_view kSampleUsername = "kd_0123456789abcdef01234567";

// An ordinary profile valid at `now` for one more hour: one node at 192.0.2.10:22 with a
// fixed host key, the device's Ed25519 credential, required features "tcp" and "udp".
core::draxo::Profile sampleProfile(time::WallTime now);

// A routing plan of revision `revision`: "*.example.com" direct, 10.0.0.0/8 to "exit-2",
// everything else to "exit-1".
core::split::Plan samplePlan(std::int64_t revision = 7);

// A free-tier profile and the plan it must carry (its first rule sends the policy's domains
// directly out); valid when signed together.
core::draxo::Profile sampleFreeProfile(time::WallTime now);
core::split::Plan sampleFreePlan();

// The authorized-key line of the Ed25519 public key of a 32-byte seed filled with `fill`.
std::string sampleKeyLine(std::uint8_t fill);

}  // namespace korvel::testing::draxo_signing
