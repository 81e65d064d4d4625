// What the health checks read and show: the tunnel-health notice with an action, the
// recovery mark (the tray shows busy meanwhile), the device's own network (a tunnel is spared
// while the device has no address outside the VPN), the UI language for the Russia rule and
// a bounded reading of the Draxo core's quality report.

#include <chrono>
#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/draxo_quality_sample.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

void HomePageState::_showTunnelHealthNotice(const std::string& text, const std::string& actionLabel,
                                            std::function<void()> onAction) {
  if (!mounted()) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
  if (messenger == nullptr) return;
  _clearTunnelHealthSnackBar();
  _health._tunnelHealthSnackTimer.reset();
  const std::optional<std::string> liveId = MyVPN::state().activeServiceId;
  ui::WidgetPtr content = NoticeImpression::create({.reason = "tunnel_health_warning",
                                                     .severity = "warning",
                                                     .presentation = "snackbar",
                                                     .screen = "HomePage",
                                                     .identity = text + "|" + liveId.value_or(""),
                                                     .child = ui::Text::create({.data = text})});
  _health._tunnelHealthSnackBar = messenger->showSnackBar({.content = std::move(content),
                                                   .duration = tunnelHealthMessageDuration,
                                                   .actionLabel = actionLabel,
                                                   .onAction = std::move(onAction)});
  _health._tunnelHealthSnackBar->ignore();
  // Also a notice with an action is gone after its time.
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  _health._tunnelHealthSnackTimer.emplace(*async::Executor::current(), tunnelHealthMessageDuration, [this, weak] {
    std::shared_ptr<toolkit::ui::StateBase> me = weak.lock();
    if (!me || !_health._tunnelHealthSnackBar || _health._tunnelHealthSnackBar->isReady()) return;
    _clearTunnelHealthSnackBar();
  });
}

void HomePageState::_setTunnelHealthInRecovery(bool recovering) {
  if (_health._tunnelHealthInRecovery == recovering) return;
  // The tray reads the mark on its next refresh, which a rebuild brings.
  update([this, recovering] { _health._tunnelHealthInRecovery = recovering; });
}

std::string HomePageState::_uiLanguageCode() {
  if (!mounted()) return "";
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context());
  if (!texts) return "";
  return toolkit::l10n::canonicalLanguageCode(texts->locale().language());
}

async::Task<DeviceNetworkReading> HomePageState::_readDeviceNetwork() {
  const async::Future<std::optional<std::string>> reading = DraxoNetworkFingerprint::read(_health._deviceInterfaces);
  const std::optional<std::string> fingerprint = co_await reading;
  DeviceNetworkReading out;
  out.network = fingerprint;
  out.kind = fingerprint && fingerprint->empty() ? DeviceNetwork::noAddress : DeviceNetwork::online;
  co_return out;
}

async::Task<bool> HomePageState::_deviceHasNetwork(std::string by) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const async::Task<DeviceNetworkReading> reading = _readDeviceNetwork();
  const DeviceNetworkReading device = co_await reading;
  if (!_health._offlineSpare) _health._offlineSpare.emplace();
  const OfflineSpareJudgement judgement =
      _health._offlineSpare->judge(device.kind, device.network, async::Executor::current()->clock().wallNow());
  if (!judgement.spare) co_return true;
  MyVPN::trace(std::string("device network: ") + toString(device.kind) + ", sparing the tunnel (" + by + ")");
  if (judgement.report) {
    ConnectionEvents::tunnelSparedOffline(by, toString(device.kind), std::string(backendName(_protocol)),
                                          _healthTargetServiceId());
  }
  co_return false;
}

async::Task<std::optional<DraxoQualitySample>> HomePageState::_sampleDraxoQualitySafe() {
  try {
    const async::Future<json::Json> reading = readDraxoQuality();
    const async::Future<json::Json> bounded = async::timeout(reading, draxoQualityReadBound);
    const json::Json reply = co_await bounded;
    const time::WallTime at = async::Executor::current()->clock().wallNow();
    co_return DraxoQualitySample::parse(reply, at);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace korvel::app
