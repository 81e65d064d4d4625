#include "app/features/nopay/api/race/nopay_api_race.h"

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// One race: its probes share it; the first finishing event completes it, later ones are
// dropped.
struct RaceState {
  async::Completer<NopayRaceResult> done;
  std::vector<NopayRaceAttempt> attempts;
  std::size_t pending = 0;
  std::chrono::microseconds started{};
  bool finished = false;
};

std::int64_t msSince(const NopayClock& clock, std::chrono::microseconds start) {
  return duration_cast<milliseconds>(clock.monotonic() - start).count();
}

void finish(RaceState& race, const NopayClock& clock, std::optional<NopayBase> winner) {
  race.finished = true;
  race.done.complete(NopayRaceResult{std::move(winner), race.attempts, msSince(clock, race.started)});
}

async::Task<> probeTask(std::shared_ptr<const NopayHttpClient> transport, std::shared_ptr<const NopayClock> clock,
                        std::shared_ptr<RaceState> race, NopayBase base) {
  const std::chrono::microseconds started = clock->monotonic();
  NopayHttpRequest request;
  request.method = "GET";
  request.base = base.base;
  request.path = "/health";
  request.headers = {{"Accept", "application/json"}};
  request.timeout = NopayApiRace::kProbeTimeout;

  bool ok = false;
  std::optional<std::string> errCode;
  try {
    const async::Future<NopayHttpResponse> reply = transport->send(std::move(request));
    const NopayHttpResponse response = co_await async::timeout(reply, NopayApiRace::kProbeBound);
    ok = response.status == 200 && response.isSuccessEnvelope();
    if (!ok) errCode = response.status >= 500 ? "http_5xx" : "refused";
  } catch (const NopayTransportException& e) {
    errCode = NopayApiRace::errCodeOf(e.kind());
  } catch (const async::TimeoutException&) {
    errCode = "timeout";
  } catch (...) {
    errCode = "refused";
  }

  if (race->finished) co_return;
  race->attempts.push_back(NopayRaceAttempt{base.via, ok, msSince(*clock, started), errCode});
  if (ok) {
    finish(*race, *clock, std::move(base));
  } else if (--race->pending == 0) {
    finish(*race, *clock, std::nullopt);
  }
}

}  // namespace

NopayApiRace::NopayApiRace(std::shared_ptr<const NopayHttpClient> transport, std::shared_ptr<const NopayClock> clock)
    : _transport(std::move(transport)), _clock(std::move(clock)) {}

const char* NopayApiRace::errCodeOf(NopayTransportKind kind) {
  switch (kind) {
    case NopayTransportKind::timeout: return "timeout";
    case NopayTransportKind::dns: return "dns";
    case NopayTransportKind::tls:
    case NopayTransportKind::pin: return "tls";
    case NopayTransportKind::refused:
    case NopayTransportKind::other: return "refused";
  }
  return "refused";
}

async::Future<NopayRaceResult> NopayApiRace::run(std::vector<NopayBase> bases) const {
  if (bases.empty()) return async::makeReadyFuture(NopayRaceResult{});
  auto race = std::make_shared<RaceState>();
  race->pending = bases.size();
  race->started = _clock->monotonic();
  async::Future<NopayRaceResult> result = race->done.future();
  // All probes start now, in list order; none waits for another.
  for (NopayBase& base : bases) probeTask(_transport, _clock, race, std::move(base)).future().ignore();
  return result;
}

}  // namespace korvel::app
