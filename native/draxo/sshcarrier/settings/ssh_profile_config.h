#pragma once

// The SSH settings of a verified profile's nodes, with the device key as the signer:
//
//   auto configs = SSHConfigs(profile, deviceSigner, clock.wallNow());
//   if (!configs) return configs.error();   // PolicyDenied, or the device key mismatch
//   for (SSHConfig cfg : *configs) { cfg.DialContext = carrierDial; ... DialSSHChannels(...); }
//
// Every node is pinned to the host key the profile names, and the device key must be the
// one the profile was issued for: nothing is dialled otherwise.

#include <memory>
#include <vector>

#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/ssh/signer.h"
#include "lib/time/clock.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

namespace korvel::core::draxo {

// The signer's key is not the credential the profile was issued for: "local device key
// does not match signed profile".
const runtime::Error& ErrDeviceKeyMismatch();

// The settings of the profile's primary node. Errors: PolicyDenied for a missing or
// unverified profile or a missing signer; PolicyDenied for an expired one (`now` not
// before its expiry), worded with both times so that a wrong clock shows; PolicyDenied
// when the node's host key is no usable host key; ErrDeviceKeyMismatch when the signer's
// key differs from the profile's credential.
runtime::Result<SSHConfig> SSHConfigOf(const std::shared_ptr<const Profile>& profile,
                                       std::shared_ptr<ssh::Signer> signer, time::WallTime now);

// The primary node's settings first, then those of each further node in the profile's
// order, leaving out any whose address (host and port) an earlier entry has. Any node
// whose settings fail fails the whole call, with the errors of SSHConfigOf.
runtime::Result<std::vector<SSHConfig>> SSHConfigs(const std::shared_ptr<const Profile>& profile,
                                                   std::shared_ptr<ssh::Signer> signer, time::WallTime now);

}  // namespace korvel::core::draxo
