/*
 * Gives each transport kind the fixed lower-case word that appears in the exception's text.
 */
#include "app/features/nopay/api/transport/nopay_transport_kind.h"

namespace korvel::app {

std::string_view nopayTransportKindName(NopayTransportKind kind) {
  switch (kind) {
    case NopayTransportKind::timeout: return "timeout";
    case NopayTransportKind::dns: return "dns";
    case NopayTransportKind::refused: return "refused";
    case NopayTransportKind::tls: return "tls";
    case NopayTransportKind::pin: return "pin";
    case NopayTransportKind::other: return "other";
  }
  // Reached only by a value that is no enumerator, such as a cast integer.
  return "other";
}

}  // namespace korvel::app
