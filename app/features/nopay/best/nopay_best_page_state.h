#pragma once

// The state of the test drive's best-location page: what it remembers between the
// controller's change notices, its start, cancel, end log and apply actions, and the reads
// the views make. Only the page and its views include this header.

#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/nopay/best/nopay_best_location_page.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

class NopayBestPageState final : public toolkit::ui::State<NopayBestLocationPage> {
 public:
  void initState() override;
  void dispose() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  BestLocationController& controller() const { return *widget().props.controller; }
  NopayLocationSource& source() const { return *widget().props.source; }
  NopayEngine& engine() const { return *widget().props.engine; }
  const std::string& language() const { return _language; }

  // "bypass" while the probe measures around the tunnel, else "tunnel".
  std::string via() const;
  bool isCurrent(const LocationLatency& entry) const;
  std::string label(const VpnPackage& package) const;
  // Writes an event to the engine's sink; a failing sink is ignored.
  void log(std::string name, json::Json props) const;

  void start(bool reuse);
  void cancel();
  void select(const std::string& packageId);
  void apply(LocationLatency entry, int rank);

  const std::optional<std::string>& selection() const { return _selection; }
  bool applying() const { return _applying; }
  const std::optional<std::string>& failureMessage() const { return _failureMessage; }

 private:
  void onChange();
  void finished(const std::string& result);
  static toolkit::async::Task<void> applyTask(std::shared_ptr<NopayBestPageState> self, LocationLatency entry, int rank);

  toolkit::async::ListenerHandle _listening;
  BestLocationPhase _lastPhase = BestLocationPhase::intro;
  std::optional<time::MonoTime> _startedAt;
  std::optional<std::string> _selection;
  bool _applying = false;
  std::optional<std::string> _failureMessage;
  bool _pendingFinish = false;
  std::string _language = "en";
};

}  // namespace korvel::app::detail
