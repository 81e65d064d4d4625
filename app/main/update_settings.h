#pragma once

// The updater's addresses in the program, from its environment: where releases are
// published and which key signs them, as a run against the local test backend names them.
// Only a test build reads these variables (app/main/test_endpoints.h); unset, or in any
// other build, the built-in release origins and key stand.
//
//   KORVEL_UPDATE_BUCKET_ORIGIN="https://127.0.0.1:8443"     the update bucket
//   KORVEL_UPDATE_MIRROR_ORIGIN="https://127.0.0.1:8443"     the site mirror
//   KORVEL_UPDATE_PUBLIC_KEY_FILE=/tmp/run/release_key.asc   the armoured key manifests are signed with
//
// The transport trusts the backend's further roots (KORVEL_BACKEND_CA_FILE) beside the
// built-in ones.
//
//   UpdateEndpoints::set(updateEndpointsFromEnvironment(BackendAddress::fromEnvironment()));

#include <cstddef>

#include "app/main/backend_address.h"
#include "app/services/update/check/update_endpoints.h"

namespace korvel::app {

inline constexpr const char* kUpdateBucketOriginVariable = "KORVEL_UPDATE_BUCKET_ORIGIN";
inline constexpr const char* kUpdateMirrorOriginVariable = "KORVEL_UPDATE_MIRROR_ORIGIN";
inline constexpr const char* kUpdatePublicKeyFileVariable = "KORVEL_UPDATE_PUBLIC_KEY_FILE";
// An armoured public key is a few kilobytes; a larger file is not a key.
inline constexpr std::size_t kUpdatePublicKeyFileLimit = 64 * 1024;

UpdateEndpoints updateEndpointsFromEnvironment(const BackendAddress& backend);

}  // namespace korvel::app
