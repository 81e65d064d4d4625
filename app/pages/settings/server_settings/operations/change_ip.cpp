#include "app/pages/settings/server_settings/operations/change_ip.h"

#include <memory>
#include <string>
#include <utility>

#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/operations/operation_texts.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/services/server_ops/change_ip_cooldown.h"
#include "app/services/server_ops/change_service_ip.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

toolkit::async::Task<void> confirmAndChangeIp(ServerSettingsState& page) {
  if (page.isShared() || !page.mounted()) co_return;
  std::shared_ptr<ServerSettingsState> self = page.self();
  const bool blocked = page.props().changeIpBlocked;
  async::Future<std::optional<bool>> asking = showAppConfirmDialog(
      page.context(), {.title = page.text(blocked ? "change_ip_blocked_title" : "change_ip_confirm_title"),
                       .message = page.text(blocked ? "change_ip_blocked_message" : "change_ip_confirm_message"),
                       .confirmText = page.text(blocked ? "change_ip_blocked_button" : "change_ip_confirm_button"),
                       .confirmKey = ui::ValueKey<std::string>::make("change-ip-confirm"),
                       .danger = true});
  const std::optional<bool> confirmed = co_await asking;
  if (confirmed != true || !self->mounted()) co_return;
  // The button is a loading indicator from here on, so a second change cannot start.
  self->rebuild([&] {
    self->changingIp = true;
    self->actionError.reset();
  });
  const std::string serviceId = self->serviceId();
  async::Task<ChangeIpResult> changing = changeServiceIp(serviceId);
  const ChangeIpResult result = co_await changing;
  if (!self->mounted()) co_return;

  if (result.success) {
    async::Future<void> recorded = ServerConfigTimer::instance().saveConfigStartTime(serviceId);
    co_await recorded;
    async::Future<void> refreshed = ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(serviceId);
    co_await refreshed;
    co_await async::delay(kChangeIpCloseDelay);
    // changingIp stays set: the page closes.
    if (self->mounted()) self->close(std::any(true));
    co_return;
  }
  if (result.cooldown) {
    self->rebuild([&] {
      self->changingIp = false;
      self->actionError.reset();
    });
    startChangeIpCooldown(*self, result.retryAfterSeconds);
    co_return;
  }
  self->rebuild([&] {
    self->changingIp = false;
    self->actionError = result.message.value_or(self->text("unexpected_error"));
  });
}

void startChangeIpCooldown(ServerSettingsState& page, std::optional<std::int64_t> seconds) {
  page.changeIpTimer.cancel();
  if (!seconds || *seconds < 1) {
    page.rebuild([&] {
      page.changeIpCooldownSeconds.reset();
      page.changeIpTooSoon = true;
    });
    return;
  }
  page.rebuild([&] {
    page.changeIpCooldownSeconds = static_cast<int>(std::min<std::int64_t>(*seconds, std::numeric_limits<int>::max()));
    page.changeIpTooSoon = false;
  });
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  page.changeIpTimer = async::Timer::periodic(std::chrono::seconds(1), [weak] {
    std::shared_ptr<ServerSettingsState> shown = ServerSettingsState::mountedPage(weak);
    if (!shown) {
      // The page is gone: the timer it owned goes with it, or stops here.
      if (std::shared_ptr<ui::StateBase> state = weak.lock()) {
        static_cast<ServerSettingsState&>(*state).changeIpTimer.cancel();
      }
      return;
    }
    const std::optional<int> before = shown->changeIpCooldownSeconds;
    if (!before || *before <= 1) {
      shown->changeIpTimer.cancel();
      shown->rebuild([&] { shown->changeIpCooldownSeconds.reset(); });
      return;
    }
    shown->rebuild([&] { shown->changeIpCooldownSeconds = *before - 1; });
  });
}

toolkit::ui::WidgetPtr changeIpButton(ServerSettingsState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  const bool waiting = page.changeIpCooldownSeconds.has_value() || page.changeIpTooSoon;
  ui::WidgetPtr button = serverActionButton(
      {.key = "change-ip-button",
       .label = page.text("change_ip_button"),
       .asset = kConnectivityAsset,
       .loading = page.changingIp,
       .onPressed = waiting ? std::function<void()>()
                            : std::function<void()>([weak] {
                                if (auto shown = ServerSettingsState::mountedPage(weak)) confirmAndChangeIp(*shown).ignore();
                              })});
  if (!waiting) return button;
  const std::string line =
      page.changeIpCooldownSeconds
          ? operationText(page, "change_ip_cooldown_countdown", {{"time", formatChangeIpCountdown(*page.changeIpCooldownSeconds)}})
          : page.text("change_ip_too_soon");
  return serverActionColumn({std::move(button), serverStatusLine("change-ip-cooldown", line, kNeutralText)}, 8);
}

}  // namespace korvel::app
