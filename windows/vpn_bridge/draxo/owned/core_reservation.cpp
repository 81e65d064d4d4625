#include "windows/vpn_bridge/draxo/owned/core_reservation.h"

#include <utility>

#include "native/draxo/capi/exports/draxo_core.h"
namespace korvel::runner::owned_draxo {

bool PrepareOwnedDraxoStart(const DraxoCoreBinding& core, const std::string& id, const std::string& features,
                            bool forceDraxo1, const std::string& noticeConfiguration, std::string& reply) {
  const int force = forceDraxo1 ? 1 : 0;
  char* answer = nullptr;
  if (!noticeConfiguration.empty() && DraxoCoreHas(core, core.prepareStartWithBlockNotice)) {
    answer = core.prepareStartWithBlockNotice(id.c_str(), features.c_str(), force, noticeConfiguration.c_str());
  } else {
    answer = core.prepareStart(id.c_str(), features.c_str(), force);
  }
  reply = TakeCoreText(core, answer).value_or(kNoReservationReceipt);
  return reply.rfind(DRAXO_REPLY_OK, 0) == 0;
}

std::function<bool()> StopOwnedReleaseAction(const DraxoCoreBinding& core, std::string id) {
  return [&core, id = std::move(id)] {
    const auto reply = TakeCoreText(core, core.stopOwned(id.c_str()));
    return reply && *reply == DRAXO_REPLY_OK;
  };
}

}  // namespace korvel::runner::owned_draxo
