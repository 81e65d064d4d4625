#include "native/draxo/pools/plan/family_probe_dial.h"

#include "native/draxo/sshcarrier/ssh_sessions.h"

#include <utility>

namespace korvel::core::pools {
namespace {

asio::awaitable<runtime::Error> probeOnce(runtime::Runtime* rt, draxo::SSHConfig cfg,
                                          std::shared_ptr<familyHealth> health, draxo::Options options,
                                          runtime::CancelToken ctx, std::string address) {
  cfg.Address = std::move(address);
  cfg.AlternateAddress.clear();
  cfg.AddressResult = [health](const std::string& tried, const runtime::Error& outcome) {
    health->record(tried, outcome);
  };
  runtime::WithCancel own = ctx.withCancel();
  auto dialling = draxo::DialSSHChannels(*rt, own.token, std::move(cfg), std::move(options), 1);
  runtime::Result<std::vector<draxo::SessionPtr>> got = co_await std::move(dialling);
  runtime::Error outcome;
  if (got) {
    for (const draxo::SessionPtr& session : *got) {
      const runtime::Error closing = session->Close();
      (void)closing;
    }
  } else {
    outcome = got.error();
  }
  own.cancel();
  co_return outcome;
}

}  // namespace

familyProbeFunc familyProbeDial(runtime::Runtime& rt, draxo::SSHConfig base, std::shared_ptr<familyHealth> health,
                                draxo::Options options) {
  runtime::Runtime* runtime = &rt;
  return [runtime, base = std::move(base), health = std::move(health), options = std::move(options)](
             runtime::CancelToken ctx, std::string address) {
    return probeOnce(runtime, base, health, options, std::move(ctx), std::move(address));
  };
}

}  // namespace korvel::core::pools
