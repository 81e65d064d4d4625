#pragma once

// NopayFeed: the sink every test-drive component logs through (picker, checks, the
// recording API client, the offer service, the UI event log). It hands each event to the
// outbox, then reads the pick's own events to keep the running picture of the current pick
// (probe rows, chosen exit and entry, check chips) that the home view and the screens show.
// Every change notifies the listeners; an event it does not read notifies nobody.
//
//   feed->onStart(start);                                   // rows for the reply's candidates
//   feed->log("nopay_probe_result", {{"candidate", "de-1"}, {"ok", true}, {"ms", 84}});
//   NopayPickView v = feed->view("RU", "Russia");

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/events/feed/nopay_chip_state.h"
#include "app/features/nopay/events/feed/nopay_pick_view.h"
#include "app/features/nopay/events/outbox/nopay_events.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

class NopayFeed : public toolkit::async::ChangeNotifier {
 public:
  // Records a single candidate's probe time under its region; empty: the app's location
  // latency cache with the source "nopay_pick".
  using LatencyRecorder = std::function<void(const std::string& region, std::int64_t ms)>;

  explicit NopayFeed(std::shared_ptr<NopayEvents> outbox, LatencyRecorder recordLatency = nullptr);

  // The outbox's log, then the feed's own reading of the event (a failure there is ignored).
  void log(std::string name, json::Json props = json::Json::object());
  void onStart(const NopayStart& start);
  void onConnect(const NopayConnect& connect);
  // Before a new start: the picture emptied (the last start and connect replies stay).
  void reset();
  // The check chips and the last check results dropped, the rest of the picture kept: a
  // tunnel that came up again is checked afresh.
  void clearChecks();
  // The outbox the feed logs into (the current attempt lives there).
  const std::shared_ptr<NopayEvents>& events() const { return _outbox; }

  const NopayProbeRows& probes() const { return _rows; }
  NopayPickView view(std::string homeCountryCode, std::string homeCountryName) const;

  const std::optional<NopayStart>& start() const { return _start; }
  const std::optional<NopayConnect>& connect() const { return _connect; }
  bool answered() const { return _answered; }
  std::optional<std::int64_t> slowestMs() const { return _slowestMs; }
  bool pair() const { return _pair; }
  const std::optional<NopayPlace>& exit() const { return _exit; }
  const std::optional<NopayPlace>& entry() const { return _entry; }
  std::optional<std::int64_t> entryMs() const { return _entryMs; }
  bool connected() const { return _connected; }
  const std::map<NopayCheckCategory, NopayChipState>& chips() const { return _chips; }
  const std::optional<json::Json>& lastChecks() const { return _lastChecks; }

 private:
  // Whether the event was one the feed reads.
  bool observe(std::string_view name, const json::Json& props);
  NopayProbeRow* row(std::string_view label);
  void addRow(const std::string& label, NopayProbeRow row);

  std::shared_ptr<NopayEvents> _outbox;
  LatencyRecorder _recordLatency;
  std::optional<NopayStart> _start;
  std::optional<NopayConnect> _connect;
  NopayProbeRows _rows;
  bool _answered = false;
  std::optional<std::int64_t> _slowestMs;
  bool _pair = false;
  std::optional<NopayPlace> _exit;
  std::optional<NopayPlace> _entry;
  std::optional<std::int64_t> _entryMs;
  bool _connected = false;
  std::map<NopayCheckCategory, NopayChipState> _chips;
  std::optional<json::Json> _lastChecks;
};

}  // namespace korvel::app
