#pragma once

// NopayApi: the client of the backend's test-drive API. Every call runs one pipeline: the
// headers are built once (client headers, the store's headers, the trial header, the bearer
// token, as the call's policy says), a base is chosen (the remembered one, else a race), the
// request goes out through the test drive's transport and is re-sent to another base after a
// transport failure, the reply envelope is decoded, and the call's retry policy handles rate
// limiting, "busy" after a re-send and one server error. Every failure that leaves a call is
// a NopayError. Each successful start and connect (a switch's new connect included) is told to
// the observer before the caller gets it.
//
//   NopayApi api(wiring, info);
//   api.observe({.onStart = ..., .onConnect = ...});
//   NopayStart start = co_await api.start(request);
//   NopayConnect connect = co_await api.connect(connectRequest, 6s);
//
// One instance per app run, on the app's event loop; any number of calls may be in flight.
// Calls share only the base memory. Waits are timers on the current executor.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/features/nopay/api/client/nopay_api_observer.h"
#include "app/features/nopay/api/client/nopay_api_wiring.h"
#include "app/features/nopay/api/client/nopay_base_memory.h"
#include "app/features/nopay/api/client/nopay_client_info.h"
#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/models/requests/nopay_confirm_request.h"
#include "app/features/nopay/models/requests/nopay_connect_request.h"
#include "app/features/nopay/models/requests/nopay_start_request.h"
#include "app/features/nopay/models/requests/nopay_switch_request.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct NopayOffer;

namespace detail {

// Whether a call sends the trial header: never, when credentials exist, or always (a call
// without stored credentials then fails before sending).
enum class Presence { off, optional, required };

// One call's request and policy.
struct NopayCallSpec {
  std::string method = "GET";
  std::string path;
  Presence trial = Presence::off;
  bool bearer = false;
  bool storeHeaders = false;
  bool viaHeader = false;
  time::Duration tryTimeout = std::chrono::seconds(12);
  std::optional<time::Duration> budget;
  std::optional<time::Duration> repeatWindow;
  int rateLimitWaits = 3;
  bool busyWaits = false;
  bool serverErrorRetry = true;
  std::optional<std::map<std::string, std::string>> query;
  std::optional<json::Json> body;
  // Headers of this call beyond the built ones ("X-Korvel-Draxo-Port").
  std::map<std::string, std::string> extraHeaders;
};

}  // namespace detail

class NopayApi {
 public:
  static constexpr time::Duration kStoreHeadersWait = std::chrono::seconds(2);
  static constexpr time::Duration kDefaultRepeatWindow = std::chrono::seconds(5);
  static constexpr time::Duration kMaxRateLimitWait = std::chrono::seconds(60);
  static constexpr std::string_view kContract = "nopay-1";

  NopayApi(NopayApiWiring wiring, NopayClientInfo info);
  NopayApi(const NopayApi&) = delete;
  NopayApi& operator=(const NopayApi&) = delete;

  // Replaces the observer; calls in flight tell the new one.
  void observe(NopayApiObserver observer) { _observer = std::move(observer); }

  toolkit::async::Future<std::shared_ptr<const NopayOffer>> fetchOffer();
  toolkit::async::Future<NopayStart> start(NopayStartRequest request);
  // With a limit: the picker's bounded try (budget and per-try time-out from the limit);
  // without: the resumed stage's unbounded connect.
  toolkit::async::Future<NopayConnect> connect(NopayConnectRequest request,
                                               std::optional<time::Duration> timeout = std::nullopt);
  toolkit::async::Future<NopayConfirm> confirm(NopayConfirmRequest request);
  toolkit::async::Future<NopayExtend> extend(NopayExtendRequest request);
  toolkit::async::Future<TrialStatus> status();
  toolkit::async::Future<TrialStatus> heartbeat(NopayHeartbeatPhase phase, NopayPauseCause cause);
  toolkit::async::Future<NopaySwitchResult> switchRoute(NopaySwitchRequest request, time::Duration limit);
  toolkit::async::Future<NopayStopResult> stop(NopayStopReason reason);
  toolkit::async::Future<TrialStatus> endSeen();
  toolkit::async::Future<NopayEventsResult> postEvents(std::string deviceId, std::vector<json::Json> events);
  // Races every candidate base; the winner becomes the remembered base. Never fails.
  toolkit::async::Future<NopayRaceResult> raceBases();

  // The wait before the next try after a rate-limited reply: 2, 4, 8, 16, 32, then 60 s for
  // attempts 0 to 5 and on, or the server's hint when longer; never more than 60 s.
  static time::Duration rateLimitBackoff(int attempt, std::optional<time::Duration> hint);
  // "nopay-1" or "nopay-1.<anything>".
  static bool contractSupported(std::string_view contract);

  const NopayClientInfo& info() const { return _info; }
  const NopayBaseMemory& baseMemory() const { return _memory; }

  // The pipeline, for the operations above; the data object of a successful reply.
  toolkit::async::Task<json::Json> _call(detail::NopayCallSpec spec);
  toolkit::async::Task<NopayBase> _chooseBase();
  toolkit::async::Task<NopayRaceResult> _raceExcluding(std::set<std::string> excluded);

 private:
  struct RoundTrip {
    bool resent = false;
    NopayHttpResponse response;
    time::Duration roundTrip{};
  };

  toolkit::async::Task<std::map<std::string, std::string>> _headers(detail::NopayCallSpec spec);
  toolkit::async::Task<RoundTrip> _roundTrip(detail::NopayCallSpec spec, std::map<std::string, std::string> headers,
                                             std::optional<time::Duration> timeLeft);
  void _observeTime(const json::Json& data, time::Duration roundTrip) const;
  time::Duration _now() const;

  toolkit::async::Task<std::shared_ptr<const NopayOffer>> _fetchOffer();
  toolkit::async::Task<NopayStart> _start(NopayStartRequest request);
  toolkit::async::Task<NopayConnect> _connect(NopayConnectRequest request, std::optional<time::Duration> timeout);
  toolkit::async::Task<NopayConfirm> _confirm(NopayConfirmRequest request);
  toolkit::async::Task<NopayExtend> _extend(NopayExtendRequest request);
  toolkit::async::Task<TrialStatus> _statusCall(detail::NopayCallSpec spec);
  toolkit::async::Task<NopaySwitchResult> _switchRoute(NopaySwitchRequest request, time::Duration limit);
  toolkit::async::Task<NopayStopResult> _stop(NopayStopReason reason);
  toolkit::async::Task<NopayEventsResult> _postEvents(std::string deviceId, std::vector<json::Json> events);

  NopayApiWiring _wiring;
  NopayClientInfo _info;
  NopayBaseMemory _memory;
  NopayApiObserver _observer;
};

}  // namespace korvel::app
