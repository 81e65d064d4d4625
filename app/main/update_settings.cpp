#include "app/main/update_settings.h"

#include <memory>
#include <optional>
#include <string>

#include "app/main/test_endpoints.h"
#include "app/services/trust/tls_trust_anchors.h"
#include "lib/files/bounded_read.h"
#include "lib/log/log.h"
#include "platform/toolkit/http/security_context.h"

namespace korvel::app {

namespace {

constexpr const char* kUnreadableKey = "(the key file could not be read)";

}  // namespace

UpdateEndpoints updateEndpointsFromEnvironment(const BackendAddress& backend) {
  UpdateEndpoints out;
  if (std::optional<std::string> origin = testEndpointVariable(kUpdateBucketOriginVariable)) {
    out.bucketOrigin = std::move(*origin);
  }
  if (std::optional<std::string> origin = testEndpointVariable(kUpdateMirrorOriginVariable)) {
    out.mirrorOrigin = std::move(*origin);
  }
  if (const std::optional<std::string> path = testEndpointVariable(kUpdatePublicKeyFileVariable)) {
    files::BoundedRead read = files::readFileBounded(*path, kUpdatePublicKeyFileLimit);
    if (read.status == files::BoundedReadStatus::ok && !read.bytes.empty()) {
      out.trustedPublicKey = std::move(read.bytes);
    } else {
      // Never the built-in key in its place: a run told to trust another key accepts no
      // manifest when that key cannot be read (a text that is no key verifies nothing).
      log::warning("STARTUP", std::string(kUpdatePublicKeyFileVariable) + " could not be read: " + *path);
      out.trustedPublicKey = kUnreadableKey;
    }
  }
  if (backend.trustedPem) {
    // The roots every host of the app trusts and the backend's further ones, in a context
    // of the updater's own.
    out.transport.security = std::make_shared<toolkit::http::SecurityContext>(true);
    TlsTrustAnchors::addTo(*out.transport.security);
    out.transport.security->addTrustedCertificatesPem(*backend.trustedPem);
  }
  return out;
}

}  // namespace korvel::app
