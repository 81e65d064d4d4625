#include "app/services/trust/tls_trust_anchors.h"

namespace korvel::app {
namespace {

bool& installedFlag() {
  static bool flag = false;
  return flag;
}

}  // namespace

int TlsTrustAnchors::addTo(toolkit::http::SecurityContext& context) {
  int added = 0;
  for (std::string_view pem : anchors()) {
    try {
      added += context.addTrustedCertificatesPem(pem) > 0 ? 1 : 0;
    } catch (const toolkit::http::TlsException&) {
      // Already trusted here, or unreadable: skipped.
    }
  }
  return added;
}

void TlsTrustAnchors::installIntoDefaultContext() {
  if (installedFlag()) return;
  installedFlag() = true;
  addTo(*toolkit::http::SecurityContext::defaultContext());
}

bool TlsTrustAnchors::installed() { return installedFlag(); }

}  // namespace korvel::app
