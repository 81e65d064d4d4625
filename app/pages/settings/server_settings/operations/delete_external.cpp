#include "app/pages/settings/server_settings/operations/delete_external.h"

#include <any>
#include <memory>
#include <string>

#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/outside_servers/external_server_calls.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

toolkit::async::Task<void> confirmAndDeleteExternal(ServerSettingsState& page) {
  if (page.deletingExternal || !page.mounted()) co_return;
  std::shared_ptr<ServerSettingsState> self = page.self();
  async::Future<std::optional<bool>> asking =
      showAppConfirmDialog(page.context(), {.title = page.text("external_server_delete_confirm_title"),
                                            .message = page.text("external_server_delete_confirm_body"),
                                            .confirmText = page.text("external_server_delete_confirm_action"),
                                            .confirmKey = ui::ValueKey<std::string>::make("confirm-delete-external-server"),
                                            .danger = true});
  const std::optional<bool> confirmed = co_await asking;
  if (confirmed != true || !self->mounted() || self->deletingExternal) co_return;
  self->rebuild([&] {
    self->deletingExternal = true;
    self->deleteExternalError.reset();
  });
  async::Task<DataOrFailure<bool>> deleting = deleteExternalServer(self->serviceId());
  const DataOrFailure<bool> answer = co_await deleting;
  if (!self->mounted()) co_return;
  if (!answer.isSuccess()) {
    self->rebuild([&] {
      self->deletingExternal = false;
      const std::optional<std::string>& message = answer.message();
      self->deleteExternalError =
          message && !message->empty() ? *message : self->text("external_server_delete_failed");
    });
    co_return;
  }
  async::Future<void> refreshed = ActiveServicesCacheService::instance().requestRefresh();
  co_await refreshed;
  if (self->mounted()) self->close(std::any(true));
}

toolkit::ui::WidgetPtr deleteExternalServerSection(ServerSettingsState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  ui::WidgetList children;
  if (page.deleteExternalError) children.push_back(serverStatusLine("", *page.deleteExternalError, kFailureText));
  children.push_back(serverActionButton({.key = "delete-external-server-button",
                                         .label = page.text("external_server_delete_button"),
                                         .asset = kOffAsset,
                                         .danger = true,
                                         .loading = page.deletingExternal,
                                         .onPressed = [weak] {
                                           if (auto shown = ServerSettingsState::mountedPage(weak))
                                             confirmAndDeleteExternal(*shown).ignore();
                                         }}));
  return serverActionColumn(std::move(children), 8);
}

}  // namespace korvel::app
