#include "app/widgets/settings/config_import/config_import_actions.h"

#include <optional>
#include <string>
#include <utility>

#include "app/services/outside_servers/config_import_text.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr actionLabel(const ui::IconData& icon, const std::string& text) {
  return ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                          .children = {ui::Icon::create({.icon = icon, .size = 18}), ui::SizedBox::create({.width = 6}),
                                       ui::Text::create({.data = text})}});
}

class ConfigImportActionsState final : public ui::State<ConfigImportActions> {
 public:
  void didUpdateWidget(const ConfigImportActions& oldWidget) override {
    // "Copied" belongs to the text that was copied.
    if (oldWidget.props.text != widget().props.text) _copied = false;
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList actions = {ui::TextButton::create(
        {.key = key("copy-vpn-config"),
         .onPressed = [this] { _copy(); },
         .child = actionLabel(_copied ? AppIcons::checkCircle : AppIcons::contentCopy,
                              texts.tr(_copied ? "config_copied" : "config_copy"))})};
    if (configImportUri(widget().props.text)) {
      actions.push_back(ui::TextButton::create({.key = key("config-open-client"),
                                                .onPressed = [this] { openLink(self(), widget().props.text).ignore(); },
                                                .child = actionLabel(AppIcons::openInNew, texts.tr("config_open_client"))}));
    }
    return ui::Column::create(
        {.mainAxisSize = ui::MainAxisSize::min,
         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
         .children = {ui::Text::create({.data = texts.tr("config_import_hint"),
                                        .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                               .fontFamily = KorvelPalette::kFontFamily,
                                                               .fontSize = 13}}),
                      ui::SizedBox::create({.height = 4}),
                      ui::Wrap::create({.spacing = 8, .runSpacing = 4, .children = std::move(actions)})}});
  }

 private:
  std::shared_ptr<ConfigImportActionsState> self() {
    return std::static_pointer_cast<ConfigImportActionsState>(shared_from_this());
  }

  void _copy() {
    const bool taken = ui::clipboardOf(ui::WidgetsBinding::of(context())).trySetText(widget().props.text);
    if (!mounted()) return;
    if (taken) {
      setState([&] { _copied = true; });
    } else {
      showFailure("config_copy_failed");
    }
  }

  static Task<> openLink(std::shared_ptr<ConfigImportActionsState> self, std::string link) {
    const std::weak_ptr<ConfigImportActionsState> weak = self;
    self.reset();
    bool opened = false;
    try {
      const Future<bool> opening = launchUrl(std::move(link), LaunchMode::externalApplication);
      opened = co_await opening;
    } catch (...) {
      opened = false;
    }
    self = weak.lock();
    if (opened || !self || !self->mounted()) co_return;
    self->showFailure("config_open_failed");
  }

  // A floating message, reported once it is seen.
  void showFailure(const char* textKey) {
    ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
    if (messenger == nullptr) return;
    messenger
        ->showSnackBar({.content = NoticeImpression::create({.reason = "operation_failed",
                                                              .severity = "error",
                                                              .presentation = "snackbar",
                                                              .identity = textKey,
                                                              .child = ui::Text::create(
                                                                  {.key = key(textKey),
                                                                   .data = ui::Localizations::of(context()).tr(textKey)})})})
        .ignore();
  }

  bool _copied = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> ConfigImportActions::createState() const {
  return std::make_shared<ConfigImportActionsState>();
}

}  // namespace korvel::app
