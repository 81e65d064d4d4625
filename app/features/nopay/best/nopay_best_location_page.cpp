#include "app/features/nopay/best/nopay_best_location_page.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "app/features/nopay/best/nopay_best_page_state.h"
#include "app/features/nopay/best/nopay_best_rules.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

time::MonoTime monoNow() {
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  if (executor == nullptr) return time::MonoTime{std::chrono::steady_clock::now().time_since_epoch()};
  return executor->now();
}

void addMbps(json::Json& props, const LocationLatency& entry) {
  if (!entry.download) return;
  if (std::optional<double> mbps = entry.download->mbps()) props["mbps"] = std::llround(*mbps);
}

}  // namespace

Task<bool> NopayBestLocationPage::open(ui::BuildContext& context, std::shared_ptr<NopayLocationSource> source,
                                       std::shared_ptr<NopayEngine> engine) {
  try {
    engine->sink()("nopay_tap", json::Json{{"target", "find_best"}});
  } catch (const std::exception&) {
  }
  auto probe = std::make_shared<NopayBypassProbe>(NopayBypassProbeArgs{.samples = 2, .timeout = std::chrono::seconds(4)});
  auto download = std::make_shared<HttpsDownloadProbe>();
  auto controller = std::make_shared<BestLocationController>(source->countries(), download, probe,
                                                             BestLocationControllerArgs{.rttSource = kRttSource});
  bool applied = false;
  std::exception_ptr failure;
  try {
    Future<std::optional<bool>> closing = MyNavigator::pushToRight<bool>(
        context, kRouteName,
        create({.source = source, .engine = engine, .controller = controller, .probe = probe}));
    std::optional<bool> result = co_await closing;
    applied = result.value_or(false);
  } catch (...) {
    failure = std::current_exception();
  }
  controller->dispose();
  probe->close();
  if (failure) std::rethrow_exception(failure);
  co_return applied;
}

std::shared_ptr<ui::StateBase> NopayBestLocationPage::createState() const {
  return std::make_shared<detail::NopayBestPageState>();
}

namespace detail {

void NopayBestPageState::initState() {
  _lastPhase = controller().phase();
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  _listening = controller().addScopedListener([weak] {
    if (auto self = std::static_pointer_cast<NopayBestPageState>(weak.lock())) self->onChange();
  });
}

void NopayBestPageState::dispose() {
  _listening.reset();
  if (_pendingFinish) finished("cancelled");
  State::dispose();
}

void NopayBestPageState::onChange() {
  const BestLocationPhase phase = controller().phase();
  if (phase != _lastPhase) {
    if (phase == BestLocationPhase::done) finished("done");
    if (phase == BestLocationPhase::failed) finished("failed");
    _lastPhase = phase;
  }
  if (mounted()) setState();
}

std::string NopayBestPageState::via() const { return widget().props.probe->bypass() ? "bypass" : "tunnel"; }

bool NopayBestPageState::isCurrent(const LocationLatency& entry) const {
  return nopayIsCurrent(entry, source().currentId(), controller().countries());
}

std::string NopayBestPageState::label(const VpnPackage& package) const {
  return nopayLabel(package, engine().locationOptions());
}

void NopayBestPageState::log(std::string name, json::Json props) const {
  try {
    NopayEventSink sink = engine().sink();
    if (sink) sink(std::move(name), std::move(props));
  } catch (const std::exception&) {
  }
}

void NopayBestPageState::start(bool reuse) {
  if (controller().running()) return;
  auto begin = [&] {
    _selection.reset();
    _failureMessage.reset();
  };
  if (mounted()) {
    setState(begin);
  } else {
    begin();
  }
  _startedAt = monoNow();
  _pendingFinish = true;
  const std::int64_t switchesLeft = engine().view().switchesLeft;
  log("nopay_best_location_started", json::Json{{"full", controller().fullCheck()},
                                                {"locations", nopayMeasurablePackages(controller().countries())},
                                                {"via", via()},
                                                {"switches_left", switchesLeft}});
  controller().start({.reuse = reuse}).ignore();
}

void NopayBestPageState::cancel() {
  finished("cancelled");
  controller().cancel();
}

void NopayBestPageState::finished(const std::string& result) {
  if (!_pendingFinish) return;
  _pendingFinish = false;
  const std::int64_t ms =
      _startedAt ? std::chrono::duration_cast<std::chrono::milliseconds>(monoNow() - *_startedAt).count() : 0;
  _startedAt.reset();
  const BestLocationResult outcome = controller().outcome();
  const std::optional<std::string> currentId = source().currentId();
  std::vector<LocationLatency> reachable;
  std::optional<LocationLatency> currentMeasured;
  int speedMeasured = 0;
  int speedFailed = 0;
  for (const LocationLatency& entry : outcome.entries) {
    if (entry.rtt) reachable.push_back(entry);
    if (!currentMeasured && entry.rtt && currentId && entry.package.id == *currentId) currentMeasured = entry;
    if (entry.download) {
      if (entry.download->valid()) ++speedMeasured;
      if (entry.download->failure) ++speedFailed;
    }
  }
  json::Json props{{"full", controller().fullCheck()},
                   {"via", via()},
                   {"result", result},
                   {"locations", controller().locations()},
                   {"reachable", static_cast<std::int64_t>(reachable.size())},
                   {"speed_measured", speedMeasured},
                   {"speed_failed", speedFailed},
                   {"ms", ms}};
  if (!reachable.empty()) {
    const LocationLatency& best = reachable.front();
    props["best"] = label(best.package);
    props["best_ms"] = best.ms();
    if (best.download) {
      if (std::optional<double> mbps = best.download->mbps()) props["best_mbps"] = std::llround(*mbps);
    }
    props["best_is_current"] = isCurrent(best);
  }
  if (currentMeasured) props["current_ms"] = currentMeasured->ms();
  log("nopay_best_location_finished", std::move(props));
}

void NopayBestPageState::select(const std::string& packageId) {
  if (_applying) return;
  setState([&] { _selection = packageId; });
}

void NopayBestPageState::apply(LocationLatency entry, int rank) {
  if (_applying) return;
  applyTask(std::static_pointer_cast<NopayBestPageState>(shared_from_this()), std::move(entry), rank).ignore();
}

Task<void> NopayBestPageState::applyTask(std::shared_ptr<NopayBestPageState> self, LocationLatency entry, int rank) {
  json::Json props{{"to", self->label(entry.package)}, {"place", rank}, {"ms", entry.ms()}};
  if (self->isCurrent(entry)) {
    props["current"] = true;
    props["ok"] = true;
    addMbps(props, entry);
    self->log("nopay_best_location_chosen", std::move(props));
    if (self->mounted()) ui::Navigator::of(self->context()).pop(std::any(false));
    co_return;
  }
  self->setState([&] {
    self->_applying = true;
    self->_failureMessage.reset();
  });
  // Kept for the switch: the page may go while it runs.
  std::shared_ptr<NopayLocationSource> source = self->widget().props.source;
  bool ok = false;
  try {
    Task<bool> switching = source->applyAs(entry.package.id, self->context(), NpTarget::bestApply);
    ok = co_await switching;
  } catch (const std::exception&) {
    ok = false;
  }
  props["current"] = false;
  props["ok"] = ok;
  addMbps(props, entry);
  if (!ok) {
    // The source's failure text is the wait message exactly when the engine reports a wait
    // before the next switch.
    const std::optional<std::int64_t> wait = self->engine().view().switchWaitSeconds;
    props["err_code"] = wait && *wait > 0 ? "switch_wait" : "switch_failed";
  }
  self->log("nopay_best_location_chosen", std::move(props));
  if (!self->mounted()) co_return;
  if (ok) {
    ui::Navigator::of(self->context()).pop(std::any(true));
    co_return;
  }
  self->setState([&] {
    self->_applying = false;
    self->_failureMessage = source->failureMessage(ui::Localizations::of(self->context()));
  });
}

}  // namespace detail
}  // namespace korvel::app
