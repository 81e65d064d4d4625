#include "native/draxo/core/draxo2/client/family_addresses.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/sshcarrier/dial/ssh_dial.h"
#include "native/draxo/stages/connect/stage_dial.h"

namespace korvel::core::pools {

std::shared_ptr<draxo2::FamilyDialer> newFamilies(runtime::Runtime& rt, const carrierPlan& plan) {
  const draxo::SSHConfig& base = plan.base();
  const draxo2::FamilyAddressPair found = draxo2::FamilyAddresses(base);
  auto families = std::make_shared<draxo2::FamilyDialer>();
  if (plan.dualStack()) {
    families->V4 = found.V4;
    families->V6 = found.V6;
  } else {
    families->V4 = found.V4.empty() ? base.Address : found.V4;
  }
  families->Base = base;
  families->Base.Address.clear();
  families->Base.AlternateAddress.clear();
  if (const auto& stages = plan.connectStages()) {
    draxo::SSHDialFunc dial = base.DialContext ? base.DialContext : draxo::defaultSSHDial(rt);
    families->Base.DialContext = stages::wrapV2Dial(stages, std::move(dial));
  }

  const std::shared_ptr<familyHealth>& health = plan.health();
  if (plan.dualStack() && health && !families->V4.empty() && !families->V6.empty()) {
    families->OnReport = [health, v4 = families->V4, v6 = families->V6](const std::string& family,
                                                                        const runtime::Error& err) {
      health->record(family == draxo2::kFamilyV6 ? v6 : v4, err);
    };
    if (const std::optional<familyOut> out = health->outRole()) {
      const char* family = out->address == families->V6 ? draxo2::kFamilyV6 : draxo2::kFamilyV4;
      families->MarkOut(family, out->probeIn);
    }
  }
  return families;
}

}  // namespace korvel::core::pools
