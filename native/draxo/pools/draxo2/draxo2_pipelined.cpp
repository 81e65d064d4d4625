#include "native/draxo/pools/draxo2/draxo2_pipelined.h"

#include "native/draxo/sshcarrier/dial/ssh_pipelined_auth.h"

#include <atomic>
#include <mutex>

namespace korvel::core::pools {
namespace {

std::atomic<bool> refused{false};

void noteOutcome(const runtime::Error& err) {
  if (err) refused.store(true);
}

}  // namespace

bool draxo2PipelinedRefused() { return refused.load(); }

draxo2::SSHHandshakeOutcome draxo2PipelinedHook(ssh::ClientSettings& settings, const draxo::SSHConfig& cfg) {
  if (!cfg.PipelinedAuth || !cfg.Signer || draxo::PipelinedAuthRefused() || refused.load()) return {};
  settings.signer = cfg.Signer;
  settings.pipelinedAuth = true;
  return noteOutcome;
}

void installDraxo2PipelinedHook() {
  static std::once_flag once;
  std::call_once(once, [] { draxo2::SetConfigureSSH(draxo2PipelinedHook); });
}

namespace detail {
void resetDraxo2PipelinedRefusedForTest() { refused.store(false); }
}  // namespace detail

}  // namespace korvel::core::pools
