#include "native/draxo/core/draxo2/handshake/strict_json2.h"

#include <string>

#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/protocol_error.h"

namespace korvel::core::draxo2 {

runtime::Error strictRefusal(const runtime::Error& err) {
  // The strict reader speaks protocol 1's protocol error; keep only its reason.
  std::string reason = err.message();
  const std::string& other = draxo::ErrProtocol().message();
  if (reason.starts_with(other)) reason.erase(0, other.size());
  if (reason.starts_with(": ")) reason.erase(0, 2);
  if (reason.empty()) reason = "document refused by the strict JSON rules";
  return protocolErrorWith(std::move(reason));
}

}  // namespace korvel::core::draxo2
