#include "app/pages/settings/server_settings/change_ip_prompt.h"

#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/server_ops/change_ip_cooldown.h"
#include "app/services/server_ops/change_service_ip.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

std::string outcomeText(const ChangeIpResult& result) {
  if (result.success) return MyAPI::tr("change_ip_requested");
  if (result.cooldown) {
    if (!result.retryAfterSeconds) return MyAPI::tr("change_ip_too_soon");
    std::string text = MyAPI::tr("change_ip_wait");
    const std::string placeholder = "{time}";
    if (auto at = text.find(placeholder); at != std::string::npos) {
      text.replace(at, placeholder.size(), formatChangeIpCountdown(*result.retryAfterSeconds));
    }
    return text;
  }
  return result.message.value_or(MyAPI::tr("unexpected_error"));
}

class ChangeIpPromptState final : public ui::State<ChangeIpPrompt> {
 public:
  void initState() override {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    if (binding == nullptr) return;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    binding->addPostFrameCallback([weak](time::MonoTime) {
      auto self = std::static_pointer_cast<ChangeIpPromptState>(weak.lock());
      if (self && self->mounted()) ask(self).ignore();
    });
  }

  ui::WidgetPtr build(ui::BuildContext&) override { return widget().props.child; }

 private:
  static toolkit::async::Future<void> ask(std::shared_ptr<ChangeIpPromptState> self) { return askTask(std::move(self)); }

  static Task<void> askTask(std::shared_ptr<ChangeIpPromptState> self) {
    toolkit::async::Future<std::optional<bool>> answer =
        showAppConfirmDialog(self->context(), {.title = MyAPI::tr("change_ip_blocked_title"),
                                               .message = MyAPI::tr("change_ip_blocked_message"),
                                               .confirmText = MyAPI::tr("change_ip_blocked_button"),
                                               .confirmKey = ChangeIpPrompt::confirmKey()});
    const std::optional<bool> confirmed = co_await answer;
    if (confirmed != true || !self->mounted()) co_return;
    Task<ChangeIpResult> changing = changeServiceIp(self->widget().props.serviceId);
    const ChangeIpResult result = co_await changing;
    if (!self->mounted()) co_return;
    if (ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(self->context())) {
      messenger->showSnackBar({.content = ui::Text::create({.data = outcomeText(result)})}).ignore();
    }
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> ChangeIpPrompt::createState() const { return std::make_shared<ChangeIpPromptState>(); }

ui::KeyRef ChangeIpPrompt::confirmKey() { return ui::ValueKey<std::string>::make("change-ip-confirm"); }

}  // namespace korvel::app
