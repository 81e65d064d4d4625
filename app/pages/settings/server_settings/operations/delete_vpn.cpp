#include "app/pages/settings/server_settings/operations/delete_vpn.h"

#include <any>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/operations/change_location.h"
#include "app/pages/settings/server_settings/operations/shared_upgrade_sheet.h"
#include "app/pages/settings/server_settings/operations/operation_texts.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/active_services/cancel_subscription_service.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/sharing/shares.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/painting/decoration/border.h"
#include "platform/toolkit/ui/painting/decoration/border_radius.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// What the own service's delete dialog was closed with.
constexpr const char* kYes = "yes";
constexpr const char* kNo = "no";
constexpr const char* kChoiceChangeLocation = "change_location";
constexpr const char* kChoiceAutofix = "autofix";

ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

// The service id as a whole number; none for anything else.
std::optional<std::int64_t> wholeNumberOf(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

ui::TextStyle dialogStyle(double size, ui::Color color = KorvelPalette::white, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Pops the dialog `context` is in with `choice`, once (a second press while it fades out
// must not pop the page under it).
std::function<void()> closeWith(ui::BuildContext& context, const char* choice) {
  ui::BuildContext* at = &context;
  return [at, choice] {
    if (!at->mounted()) return;
    ui::ModalRoute* route = ui::ModalRoute::of(*at);
    if (route != nullptr && !route->isCurrent()) return;
    ui::Navigator::of(*at).pop(std::any(std::string(choice)));
  };
}

struct DeleteVpnDialogProps {
  ui::KeyRef key;
  DeleteVpnWording wording;
  std::string hint;
  std::string changeLocation;
  std::string autofix;
  std::string cancel;
};

// The own service's delete dialog: the message, a framed hint with the two ways out, and
// the cancel and (red) confirm actions.
class DeleteVpnDialog final : public ui::PropsWidget<DeleteVpnDialog, ui::StatelessWidget, DeleteVpnDialogProps> {
 public:
  using PropsWidget::PropsWidget;
  ui::WidgetPtr build(ui::BuildContext& context) const override {
    const DeleteVpnDialogProps& p = props;
    auto outlined = [&](const char* key, const std::string& label, const char* choice) {
      return ui::OutlinedButton::create({.key = keyOf(key),
                                         .onPressed = closeWith(context, choice),
                                         .style = {.foregroundColor = KorvelPalette::caption,
                                                   .borderColor = KorvelPalette::mutedBlue},
                                         .child = ui::Text::create({.data = label,
                                                                    .style = dialogStyle(13, KorvelPalette::caption),
                                                                    .textAlign = ui::TextAlign::center})});
    };
    ui::WidgetPtr hintBox = ui::Container::create(
        {.key = keyOf("delete-vpn-accidental-protection-banner"),
         .padding = ui::EdgeInsets::all(12),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::base,
                                         .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::mutedBlue}),
                                         .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Column::create(
             {.mainAxisSize = ui::MainAxisSize::min,
              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {ui::Text::create({.data = p.hint, .style = dialogStyle(13, KorvelPalette::caption)}),
                           ui::SizedBox::create({.height = 10}),
                           outlined("delete-vpn-change-location", p.changeLocation, kChoiceChangeLocation),
                           ui::SizedBox::create({.height = 6}),
                           outlined("delete-vpn-autofix", p.autofix, kChoiceAutofix)}})});
    return ui::AlertDialog::create({
        .title = ui::Text::create({.data = p.wording.title,
                                   .style = dialogStyle(20, KorvelPalette::white, ui::FontWeight::w700),
                                   .textAlign = ui::TextAlign::center}),
        .content = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                       .children = {ui::Text::create({.data = p.wording.message,
                                                                      .style = dialogStyle(14),
                                                                      .textAlign = ui::TextAlign::center}),
                                                    ui::SizedBox::create({.height = 14}), std::move(hintBox)}}),
        .actions = {ui::TextButton::create({.onPressed = closeWith(context, kNo),
                                            .style = {.foregroundColor = KorvelPalette::muted},
                                            .child = ui::Text::create({.data = p.cancel, .style = dialogStyle(14, KorvelPalette::muted)})}),
                    ui::TextButton::create({.key = keyOf("confirm-delete-vpn"),
                                            .onPressed = closeWith(context, kYes),
                                            .style = {.foregroundColor = KorvelPalette::danger},
                                            .child = ui::Text::create({.data = p.wording.confirm,
                                                                       .style = dialogStyle(14, KorvelPalette::danger,
                                                                                            ui::FontWeight::w700)})})},
        .backgroundColor = KorvelPalette::darkSurface,
    });
  }
};

// The own service's dialog: kYes, kNo, a choice, or empty when dismissed.
async::Future<std::string> showOwnDeleteDialog(ServerSettingsState& page, DeleteVpnWording wording) {
  DeleteVpnDialogProps props{.wording = std::move(wording),
                             .hint = page.text("delete_vpn_accidental_protection_hint"),
                             .changeLocation = page.text("change_location"),
                             .autofix = page.text("autofix_card_button"),
                             .cancel = page.text("cancel")};
  return ui::showDialog(page.context(), {.builder = [props](ui::BuildContext&) { return DeleteVpnDialog::create(props); }})
      .then([](const std::any& result) { return ui::routeResultAs<std::string>(result).value_or(std::string()); });
}

}  // namespace

DeleteVpnWording deleteVpnWording(bool russian, const std::string& location, const std::string& serviceId) {
  if (russian) {
    return {.title = "Удалить VPN?",
            .message = "VPN «" + location + "» (#" + serviceId + ") будет удалён из списка активных VPN.",
            .confirm = "Удалить VPN"};
  }
  return {.title = "Delete VPN?",
          .message = "VPN \"" + location + "\" (#" + serviceId + ") will be deleted from your active VPNs.",
          .confirm = "Delete VPN"};
}

toolkit::async::Task<void> confirmAndDeleteVpn(ServerSettingsState& page) {
  if (page.deleting || !page.mounted()) co_return;
  std::shared_ptr<ServerSettingsState> self = page.self();
  DeleteVpnWording wording = deleteVpnWording(displayLanguageIsRussian(page), page.service().location(), page.serviceId());
  const bool guest = page.isGuest();
  bool confirmed = false;
  if (guest) {
    async::Future<std::optional<bool>> asking =
        showAppConfirmDialog(page.context(), {.title = wording.title,
                                              .message = wording.message,
                                              .confirmText = wording.confirm,
                                              .confirmKey = keyOf("confirm-delete-vpn"),
                                              .danger = true});
    const std::optional<bool> answer = co_await asking;
    confirmed = answer == true;
  } else {
    async::Future<std::string> asking = showOwnDeleteDialog(page, std::move(wording));
    const std::string answer = co_await asking;
    if (!self->mounted()) co_return;
    if (answer == kChoiceChangeLocation) {
      // A shared seat moves by an upgrade to a personal service of its own.
      if (self->isShared()) {
        showSharedToPersonalUpgradeSheet(self->context()).ignore();
      } else {
        openChangeLocation(*self).ignore();
      }
      co_return;
    }
    if (answer == kChoiceAutofix) {
      self->close();
      co_return;
    }
    confirmed = answer == kYes;
  }
  if (!confirmed || !self->mounted() || self->deleting) co_return;

  self->rebuild([&] {
    self->deleting = true;
    self->deleteError.reset();
  });
  DataOrFailure<> outcome;
  const std::string serviceId = self->serviceId();
  if (guest) {
    async::Task<DataOrFailure<>> leaving = leaveShare(self->service().shareId());
    outcome = co_await leaving;
  } else {
    const std::optional<std::int64_t> numeric = wholeNumberOf(serviceId);
    if (!numeric) {
      self->rebuild([&] {
        self->deleting = false;
        self->deleteError = self->text("unexpected_error");
      });
      co_return;
    }
    async::Task<DataOrFailure<std::string>> cancelling = cancelSubscriptionService({.serviceId = *numeric});
    const DataOrFailure<std::string> cancelled = co_await cancelling;
    if (!cancelled.isSuccess()) outcome = DataOrFailure<>::expected(cancelled.message().value_or(""), cancelled.code());
  }
  if (!self->mounted()) co_return;
  if (!outcome.isSuccess()) {
    self->rebuild([&] {
      self->deleting = false;
      const std::optional<std::string>& message = outcome.message();
      self->deleteError = message && !message->empty() ? *message : self->text("unexpected_error");
    });
    co_return;
  }
  if (MyVPN::state().activeServiceId == std::optional<std::string>(serviceId)) {
    async::Future<bool> stopped = MyVPN::disconnect();
    co_await stopped;
  }
  async::Future<void> refreshed = ActiveServicesCacheService::instance().requestRefresh();
  co_await refreshed;
  if (self->mounted()) self->close(std::any(true));
}

toolkit::ui::WidgetPtr deleteVpnSection(ServerSettingsState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  ui::WidgetList children;
  if (page.deleteError) children.push_back(serverStatusLine("", *page.deleteError, kFailureText));
  children.push_back(serverActionButton({.key = "delete-vpn-button",
                                         .label = displayLanguageIsRussian(page) ? "Удалить VPN" : "Delete VPN",
                                         .asset = kOffAsset,
                                         .danger = true,
                                         .loading = page.deleting,
                                         .onPressed = [weak] {
                                           if (auto shown = ServerSettingsState::mountedPage(weak))
                                             confirmAndDeleteVpn(*shown).ignore();
                                         }}));
  return serverActionColumn(std::move(children), 8);
}

}  // namespace korvel::app
