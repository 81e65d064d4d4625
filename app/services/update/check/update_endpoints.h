#pragma once

// UpdateEndpoints: where releases are published and which key signs them, process-wide
// settings. The update bucket's origin holds "latest/release.json" with its ".asc"; the site
// mirror serves the same files under "/__builds" followed by the bucket's path. A release
// build passes its own origins with -DKORVEL_UPDATE_BUCKET_ORIGIN=... and
// -DKORVEL_UPDATE_MIRROR_ORIGIN=...; the defaults are test values. Tests point every
// address (and the trusted key) at their own peers.
//
//   UpdateEndpoints::set({.bucketOrigin = "https://korvelvpn.test", .trustedPublicKey = testKey});
//   UpdateEndpoints::current().manifestUri();   // "https://korvelvpn.test/latest/release.json"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/http/curl_adapter_settings.h"

#ifndef KORVEL_UPDATE_BUCKET_ORIGIN
#define KORVEL_UPDATE_BUCKET_ORIGIN "https://updates.korvelvpn.test"
#endif
#ifndef KORVEL_UPDATE_MIRROR_ORIGIN
#define KORVEL_UPDATE_MIRROR_ORIGIN "https://www.korvel-mirror.test"
#endif

namespace korvel::app {

struct UpdateEndpoints {
  static constexpr std::string_view kManifestPath = "/latest/release.json";
  static constexpr std::string_view kMirrorPrefix = "/__builds";
  static constexpr std::string_view kWindowsKey = "KorvelVPN-Setup.exe";
  static constexpr std::string_view kWindowsPage = "/download/windows";

  std::string bucketOrigin = KORVEL_UPDATE_BUCKET_ORIGIN;
  std::string mirrorOrigin = KORVEL_UPDATE_MIRROR_ORIGIN;
  // The armoured public key manifests must be signed with; empty: the built-in release key.
  std::string trustedPublicKey;
  // The transport's settings (trusted roots, fixed resolutions); defaults: the system's.
  toolkit::http::CurlAdapterSettings transport;

  // The bucket's manifest address.
  std::string manifestUri() const;
  // The same address under the site mirror, for an "https" address on the bucket's host;
  // none for any other address.
  std::optional<std::string> mirrorOf(std::string_view address) const;
  // The addresses to try: each given address, then their mirrors (the mirrors first when
  // preferred), a repeated address only at its first place.
  std::vector<std::string> candidates(const std::vector<std::string>& addresses, bool preferMirror) const;
  // "bucket" for an address on the bucket's host, else "mirror".
  std::string sourceOf(std::string_view address) const;
  const std::string& publicKey() const;
  // Whether a web-site base address lies on the site-mirror domain (the app then tries the
  // mirror first).
  static bool onSiteMirror(std::string_view siteBase);

  static const UpdateEndpoints& current();
  static void set(UpdateEndpoints endpoints);
};

}  // namespace korvel::app
