#include "app/pages/settings/server_settings/operations/reinstall.h"

#include <any>
#include <memory>
#include <string>

#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/operations/change_ip.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/local_stores/server_config_timer.h"
#include "app/services/server_ops/server_operations.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

toolkit::async::Task<void> confirmAndReinstall(ServerSettingsState& page) {
  if (page.isShared() || !page.mounted()) co_return;
  std::shared_ptr<ServerSettingsState> self = page.self();
  async::Future<bool> asking = showReinstallDialog(page);
  const bool confirmed = co_await asking;
  if (!confirmed || !self->mounted()) co_return;
  self->rebuild([&] {
    self->reinstalling = true;
    self->actionError.reset();
  });
  const std::string serviceId = self->serviceId();
  async::Task<DataOrFailure<>> asked = reinstallService(serviceId);
  const DataOrFailure<> answer = co_await asked;
  if (!self->mounted()) co_return;
  if (!answer.isSuccess()) {
    self->rebuild([&] {
      self->reinstalling = false;
      self->actionError = answer.message().value_or(self->text("unexpected_error"));
    });
    co_return;
  }
  async::Future<void> recorded = ServerConfigTimer::instance().saveConfigStartTime(serviceId);
  co_await recorded;
  async::Future<void> refreshed = ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(serviceId);
  co_await refreshed;
  co_await async::delay(kChangeIpCloseDelay);
  if (self->mounted()) self->close(std::any(true));
}

toolkit::async::Future<bool> showReinstallDialog(ServerSettingsState& page) {
  if (!page.mounted()) {
    async::Completer<bool> none;
    none.complete(false);
    return none.future();
  }
  return showAppConfirmDialog(page.context(), {.title = page.text("restart_server"),
                                               .message = page.text("reinstall_confirm_message"),
                                               .confirmText = page.text("reinstall_confirm_button"),
                                               .confirmKey = ui::ValueKey<std::string>::make("reinstall-confirm")})
      .then([](const std::optional<bool>& answer) { return answer == true; });
}

toolkit::ui::WidgetPtr reinstallButton(ServerSettingsState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return serverActionButton({.label = page.text("restart_server"),
                             .asset = kOffAsset,
                             .danger = true,
                             .loading = page.reinstalling,
                             .onPressed = [weak] {
                               if (auto shown = ServerSettingsState::mountedPage(weak)) confirmAndReinstall(*shown).ignore();
                             }});
}

}  // namespace korvel::app
