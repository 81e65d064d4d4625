/*
 * Probes two addresses at the same time and treats an answer from either as proof that the device
 * is online. The constructor fills in a missing probe and picks both addresses once; run() sends
 * them through probeBoth, repeats a round that failed quickly, then logs one event and returns the
 * verdict it logged.
 */
#include "app/features/nopay/checks/nopay_post_end_net.h"

#include <utility>

#include "app/features/nopay/checks/http_nopay_head_probe.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

struct Round {
  NopayHeadOutcome first;
  NopayHeadOutcome national;
  bool ok() const { return first.ok || national.ok; }
};

async::Task<Round> probeBoth(std::shared_ptr<NopayHeadProbe> probe, std::string first, std::string national) {
  async::Task<NopayHeadOutcome> a = probe->head(std::move(first), NopayPostEndNet::kTimeout);
  async::Task<NopayHeadOutcome> b = probe->head(std::move(national), NopayPostEndNet::kTimeout);
  Round round;
  round.first = co_await a;
  round.national = co_await b;
  co_return round;
}

}  // namespace

NopayPostEndNet::NopayPostEndNet(NopayChecksDeps deps) : _deps(std::move(deps)) {
  if (!_deps.probe) _deps.probe = std::make_shared<HttpNopayHeadProbe>(_deps.monotonic);
  const NopayCheckTargets& targets = _deps.targets ? *_deps.targets : NopayCheckTargets::instance();
  // An empty list has no front(), so the address then stays an empty string.
  _first = targets.foreign.empty() ? std::string() : targets.foreign.front();
  _national = targets.russian();
}

async::Task<bool> NopayPostEndNet::run() {
  auto now = [this] {
    return _deps.monotonic ? _deps.monotonic() : async::detail::requireCurrentExecutor("nopay checks").now().time_since_epoch();
  };
  const time::Duration start = now();
  async::Task<Round> probing = probeBoth(_deps.probe, _first, _national);
  Round round = co_await probing;
  // A round that fails after 400 ms is repeated; one that used up its 3 s has waited long enough
  // and stands.
  if (!round.ok() && now() - start < kQuickFailure) {
    async::Future<void> waiting = _deps.delay ? _deps.delay(kRetryDelay) : async::delay(kRetryDelay);
    co_await waiting;
    async::Task<Round> again = probeBoth(_deps.probe, _first, _national);
    round = co_await again;
  }
  const bool ok = round.ok();
  // The clock runs from the first round, so 100 ms, the 2000 ms pause and a 50 ms retry log as
  // 2150.
  json::Json props{{"ok", ok},
                   {"ms", std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count()}};
  if (!ok) {
    std::string code = "other";
    // The first site's code wins over the national one.
    for (const NopayHeadOutcome* outcome : {&round.first, &round.national}) {
      if (outcome->code && !outcome->code->empty()) {
        code = *outcome->code;
        break;
      }
    }
    props["err_code"] = code;
  }
  if (_deps.log) _deps.log("nopay_post_end_net", props);
  co_return ok;
}

}  // namespace korvel::app
