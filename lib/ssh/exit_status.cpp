#include "lib/ssh/exit_status.h"

#include "lib/ssh/wire.h"

namespace korvel::ssh {

Bytes exitStatusPayload(std::uint32_t status) { return WireWriter().uint32(status).take(); }

std::optional<std::uint32_t> parseExitStatus(ByteView payload) {
  WireReader r(payload);
  const std::uint32_t status = r.uint32();
  if (r.failed()) return std::nullopt;
  return status;
}

}  // namespace korvel::ssh
