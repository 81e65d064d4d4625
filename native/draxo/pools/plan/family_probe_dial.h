#pragma once

// The probe of a dual-stack endpoint's family that is out: one SSH session to that address
// alone, whose outcome reaches the family health record as every dial's does; what it opened
// is closed at once.

#include "lib/runtime/runtime.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/pools/family/family_health.h"
#include "native/draxo/pools/family/family_prober.h"

#include <memory>

namespace korvel::core::pools {

// Probes over the settings of the base endpoint (its dialler, signer, user and host key).
familyProbeFunc familyProbeDial(runtime::Runtime& rt, draxo::SSHConfig base, std::shared_ptr<familyHealth> health,
                                draxo::Options options = {});

}  // namespace korvel::core::pools
