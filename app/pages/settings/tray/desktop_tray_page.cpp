#include "app/pages/settings/tray/desktop_tray_page.h"

#include <functional>
#include <optional>
#include <string>

#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/tray/desktop_tray.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

constexpr ui::Color kCard{0xFF141E33};
constexpr ui::Color kDimmed{0xFF5A6684};

struct SwitchRow {
  std::string key;  // the title's translation key, also the switch's widget key
  std::optional<std::string> subtitleKey;
  bool value = false;
  bool enabled = false;
  std::function<void(bool)> onChanged;
};

ui::WidgetPtr text(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight}});
}

ui::WidgetPtr switchRow(const toolkit::l10n::Localizations& texts, const SwitchRow& row) {
  ui::WidgetList lines{text(texts.tr(row.key), row.enabled ? KorvelPalette::white : kDimmed, 15, ui::FontWeight::w500)};
  if (row.subtitleKey) {
    lines.push_back(ui::SizedBox::create({.height = 2}));
    lines.push_back(text(texts.tr(*row.subtitleKey), row.enabled ? KorvelPalette::muted : kDimmed, 12));
  }
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
       .child = ui::Row::create(
           {.children = {ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(lines)})}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Switch::create({.key = ui::ValueKey<std::string>::make(row.key),
                                             .value = row.value,
                                             .onChanged = row.enabled ? row.onChanged : nullptr,
                                             .activeColor = KorvelPalette::accent})}})});
}

ui::WidgetPtr note(std::string data, ui::Color color = KorvelPalette::muted) {
  return ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 12}), .child = text(std::move(data), color, 13)});
}

class DesktopTrayPageState final : public ui::State<DesktopTrayPage> {
 public:
  void initState() override {
    _trayListener = DesktopTray::instance().addScopedListener([this] { setState(); });
    _revisionListener = NotificationSettingsStore::revision().addScopedListener([this] { reload(); });
    reload();
  }

  void dispose() override {
    _trayListener.reset();
    _revisionListener.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    DesktopTray& tray = DesktopTray::instance();
    const DesktopTraySettings& s = tray.settings();
    const bool free = !tray.applying();
    auto change = [](DesktopTraySettingsChange c) {
      DesktopTray& t = DesktopTray::instance();
      t.apply(t.settings().copyWith(c)).ignore();
    };

    ui::WidgetList card{
        switchRow(texts, {.key = "tray_icon", .value = s.icon(), .enabled = free,
                          .onChanged = [change](bool v) { change({.icon = v}); }}),
        switchRow(texts, {.key = "tray_close", .subtitleKey = "tray_close_hint", .value = s.close(),
                          .enabled = free && s.icon() && tray.iconVisible(),
                          .onChanged = [change](bool v) { change({.close = v}); }}),
        switchRow(texts, {.key = "tray_minimize", .value = s.minimize(),
                          .enabled = free && s.icon() && tray.iconVisible(),
                          .onChanged = [change](bool v) { change({.minimize = v}); }}),
        ui::Divider::create({.height = 1, .color = ui::Color(0x1FFFFFFF)}),
        switchRow(texts, {.key = "tray_autostart", .value = s.autostart(),
                          .enabled = free && tray.launchAtLoginSupported(),
                          .onChanged = [change](bool v) { change({.autostart = v}); }}),
        switchRow(texts, {.key = "tray_start_hidden", .subtitleKey = "tray_start_hidden_hint",
                          .value = s.startHidden(),
                          .enabled = free && s.icon() && s.autostart() && tray.iconVisible(),
                          .onChanged = [change](bool v) { change({.startHidden = v}); }}),
        ui::Divider::create({.height = 1, .color = ui::Color(0x1FFFFFFF)}),
        switchRow(texts, {.key = "tray_alerts", .subtitleKey = "tray_alerts_hint", .value = _settings.connection_alerts(),
                          .enabled = !_savingAlerts, .onChanged = [this](bool v) { changeAlerts(v); }}),
    };

    ui::WidgetList body{
        text(texts.tr("tray_intro"), KorvelPalette::muted, 14),
        ui::SizedBox::create({.height = 16}),
        ui::Card::create({.color = kCard, .elevation = 0, .margin = ui::EdgeInsets::all(0),
                          .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                       .children = std::move(card)})}),
    };
    if (s.icon() && !tray.iconVisible()) {
      body.push_back(note(texts.tr("tray_unavailable"), KorvelPalette::warning));
      body.push_back(ui::TextButton::create(
          {.key = ui::ValueKey<std::string>::make("tray_quit"),
           .onPressed = [] { DesktopTray::instance().quit().ignore(); },
           .child = text(texts.tr("tray_quit"), KorvelPalette::caption, 14, ui::FontWeight::w600)}));
    }
    if (!tray.launchAtLoginSupported()) body.push_back(note(texts.tr("tray_startup_unsupported")));
    if (tray.errorText()) body.push_back(note(*tray.errorText(), KorvelPalette::danger));
    body.push_back(note(texts.tr("tray_device_only"), KorvelPalette::dimCaption));

    return PrimaryBackground::create(
        {.type = BgType::simple,
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("tray_settings")})}),
                           ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                     {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
                                                      .child = ui::Column::create(
                                                          {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(body)})})})}})});
  }

 private:
  void reload() { loadTask(std::static_pointer_cast<DesktopTrayPageState>(shared_from_this())).ignore(); }

  static Task<> loadTask(std::shared_ptr<DesktopTrayPageState> self) {
    const NotificationSettings loaded = co_await NotificationSettingsStore::load();
    if (!self->mounted()) co_return;
    self->setState([&] { self->_settings = loaded; });
  }

  void changeAlerts(bool value) {
    setState([&] { _savingAlerts = true; });
    saveTask(std::static_pointer_cast<DesktopTrayPageState>(shared_from_this()), value).ignore();
  }

  static Task<> saveTask(std::shared_ptr<DesktopTrayPageState> self, bool value) {
    bool ok = false;
    try {
      // Afresh, so that a change made elsewhere meanwhile is kept; not sent to the server.
      const NotificationSettings current = co_await NotificationSettingsStore::load();
      ok = co_await NotificationSettingsStore::save(current.copyWith({.connection_alerts = value}), /*push=*/false);
    } catch (...) {
      ok = false;
    }
    if (!self->mounted()) co_return;
    self->setState([&] { self->_savingAlerts = false; });
    if (ok) co_return;
    ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(self->context());
    if (messenger == nullptr) co_return;
    const std::string failed = ui::Localizations::of(self->context()).tr("tray_operation_failed");
    messenger
        ->showSnackBar({.content = NoticeImpression::create({.reason = "operation_failed",
                                                              .severity = "error",
                                                              .presentation = "snackbar",
                                                              .identity = "tray_alerts_save",
                                                              .child = ui::Text::create({.data = failed})})})
        .ignore();
  }

  // The store's defaults until the first load answers.
  NotificationSettings _settings;
  bool _savingAlerts = false;
  toolkit::async::ListenerHandle _trayListener;
  toolkit::async::ListenerHandle _revisionListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> DesktopTrayPage::createState() const { return std::make_shared<DesktopTrayPageState>(); }

}  // namespace korvel::app
