#include "app/widgets/settings/battery_saver/battery_saver.h"

#include <exception>
#include <utility>

#include "app/services/draxo/options/draxo_canary.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/battery_saver/battery_saver_listener.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/text_by_icon_tile.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr dragHandle() {
  return ui::Center::create({.child = ui::Container::create({
      .decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.5),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
      .width = 36,
      .height = 4,
      .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 10})),
  })});
}

// One explanation row: a small round icon and its text.
ui::WidgetPtr infoRow(const ui::IconData& icon, const std::string& text) {
  return ui::Padding::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 6})),
      .child = ui::Row::create({
          .crossAxisAlignment = ui::CrossAxisAlignment::start,
          .children = {ui::Container::create({
                           .alignment = ui::AlignmentGeometry(ui::Alignment::center),
                           .decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                                           .shape = ui::BoxShape::circle},
                           .width = 30,
                           .height = 30,
                           .child = ui::Icon::create({.icon = icon, .size = 16, .color = SettingsColors::green}),
                       }),
                       ui::SizedBox::create({.width = 12}),
                       ui::Expanded::create({.child = ui::Padding::create({
                                                 .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 5})),
                                                 .child = ui::Text::create({.data = text,
                                                                            .style = face(14, KorvelPalette::white)}),
                                             })})},
      }),
  });
}

// The sheet's row with the switch: the whole row toggles, except while applying.
ui::WidgetPtr switchRow(ui::BuildContext& context, const BatterySaverState& state,
                        const BatterySaverChanged& onChanged) {
  const auto& texts = ui::Localizations::of(context);
  const bool on = state.isOn();
  ui::WidgetList labels = {ui::Text::create({.data = texts.tr("battery_saver_title"),
                                             .style = face(15, KorvelPalette::white, ui::FontWeight::w700)})};
  if (state.applying) {
    labels.push_back(ui::SizedBox::create({.height = 2}));
    labels.push_back(ui::Text::create({.key = keyOf(BatterySaverSheet::kNoteKey),
                                       .data = texts.tr("battery_saver_applying"),
                                       .style = face(12, KorvelPalette::muted)}));
  } else if (state.note) {
    labels.push_back(ui::SizedBox::create({.height = 2}));
    labels.push_back(ui::Text::create({.key = keyOf(BatterySaverSheet::kNoteKey),
                                       .data = texts.tr(*state.note),
                                       .style = face(12, KorvelPalette::caption)}));
  }
  ui::WidgetPtr body = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})),
      .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                      .border = ui::Border::all({.color = SettingsColors::outline}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .child = ui::Row::create({.children = {
                                    ui::Icon::create({.icon = AppIcons::eco,
                                                      .size = 24,
                                                      .color = on ? SettingsColors::green
                                                                  : KorvelPalette::muted.withOpacity(0.6)}),
                                    ui::SizedBox::create({.width = 12}),
                                    ui::Expanded::create({.child = ui::Column::create(
                                                              {.mainAxisSize = ui::MainAxisSize::min,
                                                               .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                               .children = std::move(labels)})}),
                                    ui::SizedBox::create({.width = 8}),
                                    BatterySaverSwitch::create({.key = keyOf(BatterySaverSheet::kToggleKey),
                                                                .state = state,
                                                                .onChanged = onChanged}),
                                }}),
  });
  std::function<void()> toggle;
  if (!state.applying && onChanged) {
    toggle = [onChanged, on] { onChanged(!on); };
  }
  return ui::KeyedSubtree::create({.key = keyOf(BatterySaverSheet::kRowKey),
                                   .child = pressable({.onPressed = std::move(toggle), .ringRadius = 14}, std::move(body))});
}

ui::WidgetPtr closeButton(ui::BuildContext& context) {
  const auto& texts = ui::Localizations::of(context);
  ui::BuildContext* sheet = &context;
  ui::WidgetPtr body = ui::Container::create({
      .alignment = ui::AlignmentGeometry(ui::Alignment::center),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::accent,
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .height = 50,
      .child = ui::Text::create({.data = texts.tr("close"), .style = face(15, KorvelPalette::white, ui::FontWeight::w700)}),
  });
  return ui::KeyedSubtree::create(
      {.key = keyOf(BatterySaverSheet::kCloseKey),
       .child = pressable({.onPressed = [sheet] { ui::Navigator::of(*sheet).maybePop(); }, .ringRadius = 14},
                          std::move(body))});
}

}  // namespace

struct BatterySaverController::Shared {
  BatterySaverControllerProps props;
  std::shared_ptr<BatterySaverNotifier> notifier;
  bool disposed = false;

  bool shown() const { return !disposed && (!props.mounted || props.mounted()); }
};

namespace {

void showOutcome(const std::shared_ptr<BatterySaverController::Shared>& shared, const std::string& note);

}  // namespace

std::optional<std::string> batterySaverNoteFor(MyVPN::DraxoSettingApply outcome, bool turnedOn) {
  switch (outcome) {
    case MyVPN::DraxoSettingApply::noTunnel:
      return std::nullopt;
    case MyVPN::DraxoSettingApply::reconnected:
      return std::string(turnedOn ? "battery_saver_reconnected" : "battery_saver_reconnected_off");
    case MyVPN::DraxoSettingApply::nextConnect:
      return std::string("battery_saver_next_connect");
  }
  return std::nullopt;
}

ui::WidgetPtr BatterySaverSwitch::build(ui::BuildContext&) const {
  std::function<void(bool)> changed;
  if (!props.state.applying) changed = props.onChanged;
  // The key stays on this widget (keys are unique in their parent's subtree).
  return ui::Switch::create({.value = props.state.isOn(),
                             .onChanged = std::move(changed),
                             .activeColor = SettingsColors::green});
}

ui::WidgetPtr BatterySaverSheet::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  const BatterySaverChanged onChanged = props.onChanged;
  const ui::WidgetPtr row = BatterySaverListener::create(
      {.notifier = props.notifier,
       .builder = [onChanged](ui::BuildContext& c, const BatterySaverState& state) {
         return switchRow(c, state, onChanged);
       }});
  const ui::WidgetPtr header = ui::Row::create({.children = {
      ui::Icon::create({.icon = AppIcons::eco, .size = 26, .color = SettingsColors::green}),
      ui::SizedBox::create({.width = 10}),
      ui::Flexible::create({.child = ui::Text::create({.data = texts.tr("battery_saver_title"),
                                                       .style = face(19, KorvelPalette::white, ui::FontWeight::w700),
                                                       .maxLines = 2,
                                                       .overflow = ui::TextOverflow::ellipsis})}),
      ui::SizedBox::create({.width = 10}),
      DraxoBadge::create({}),
  }});
  return ui::Container::create({
      .key = keyOf(kKey),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                      .border = ui::Border::all({.color = SettingsColors::outline}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(24))},
      .child = ui::SingleChildScrollView::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 0, 20, 20)),
          .child = ui::Column::create({
              .mainAxisSize = ui::MainAxisSize::min,
              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {dragHandle(), header, ui::SizedBox::create({.height = 16}),
                           infoRow(AppIcons::bedtime, texts.tr("battery_saver_info_idle")),
                           infoRow(AppIcons::bolt, texts.tr("battery_saver_info_wake")),
                           infoRow(AppIcons::speed, texts.tr("battery_saver_info_tradeoff")),
                           ui::SizedBox::create({.height = 8}),
                           ui::Text::create({.data = texts.tr("battery_saver_info_note"),
                                             .style = face(12, KorvelPalette::muted)}),
                           ui::SizedBox::create({.height = 16}), row, ui::SizedBox::create({.height = 16}),
                           closeButton(context)},
          }),
      }),
  });
}

Future<void> showBatterySaverSheet(ui::BuildContext& page, BatterySaverChanged onChanged,
                                   std::shared_ptr<BatterySaverNotifier> notifier) {
  const double maxHeight = ui::MediaQuery::sizeOf(page).height * BatterySaverSheet::kMaxHeightFraction;
  Future<std::any> closed = ui::showModalBottomSheet(
      page, {.builder = [onChanged = std::move(onChanged), notifier = std::move(notifier),
                         maxHeight](ui::BuildContext& sheet) -> ui::WidgetPtr {
               const double bottom = ui::MediaQuery::paddingOf(sheet).bottom + 12;
               return ui::Padding::create({
                   .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(12, 0, 12, bottom)),
                   .child = ui::ConstrainedBox::create({
                       .constraints = ui::BoxConstraints{.maxHeight = maxHeight},
                       .child = BatterySaverSheet::create({.notifier = notifier, .onChanged = onChanged}),
                   }),
               });
             },
             .isScrollControlled = true,
             .maxWidth = BatterySaverSheet::kMaxWidth,
             .backgroundColor = ui::Color(0x00000000),
             .topCornerRadius = 0});
  return closed.then([](const std::any&) {});
}

namespace {

Task<> loadTask(std::shared_ptr<BatterySaverController::Shared> shared) {
  bool enabled = false;
  try {
    Future<bool> reading = DraxoCanary::batterySaver();
    enabled = co_await reading;
  } catch (...) {
    enabled = false;
  }
  if (!shared->shown()) co_return;
  shared->notifier->setValue({.enabled = enabled, .applying = false, .note = std::nullopt});
}

Task<> changeTask(std::shared_ptr<BatterySaverController::Shared> shared, bool value) {
  if (!shared->shown() || shared->notifier->value().applying) co_return;
  const std::optional<bool> previous = shared->notifier->value().enabled;
  shared->notifier->setValue({.enabled = value, .applying = true, .note = std::nullopt});
  bool stored = false;
  try {
    Future<bool> storing = DraxoCanary::setBatterySaver(value);
    stored = co_await storing;
  } catch (...) {
    stored = false;
  }
  if (!shared->shown()) co_return;
  if (!stored) {
    shared->notifier->setValue({.enabled = previous, .applying = false, .note = std::nullopt});
    if (shared->props.onError) shared->props.onError("unexpected_error");
    co_return;
  }
  // The core reads the setting only when a Draxo tunnel starts: a live one is reconnected.
  MyVPN::DraxoSettingApply outcome = MyVPN::DraxoSettingApply::nextConnect;
  try {
    Future<MyVPN::DraxoSettingApply> applying = MyVPN::applyDraxoStartSetting(shared->props.apply);
    outcome = co_await applying;
  } catch (...) {
    outcome = MyVPN::DraxoSettingApply::nextConnect;
  }
  if (!shared->shown()) co_return;
  const std::optional<std::string> note = batterySaverNoteFor(outcome, value);
  shared->notifier->setValue({.enabled = value, .applying = false, .note = note});
  if (note) showOutcome(shared, *note);
}

void showOutcome(const std::shared_ptr<BatterySaverController::Shared>& shared, const std::string& note) {
  ui::BuildContext* context = shared->props.context ? shared->props.context() : nullptr;
  if (context == nullptr) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(*context);
  if (messenger == nullptr) return;
  const std::string text = ui::Localizations::of(*context).tr(note);
  messenger->hideCurrentSnackBar();
  Future<ui::SnackBarClosedReason> closed = messenger->showSnackBar(
      {.key = keyOf(BatterySaverController::kSnackBarKey),
       .content = NoticeImpression::create({.reason = "snackbar_message",
                                            .severity = "info",
                                            .presentation = "snackbar",
                                            .identity = "battery_saver:" + note,
                                            .child = ui::Text::create({.data = text,
                                                                       .style = face(14, KorvelPalette::white)})})});
  closed.ignore();
}

}  // namespace

BatterySaverController::BatterySaverController(BatterySaverControllerProps props)
    : _shared(std::make_shared<Shared>(
          Shared{std::move(props), std::make_shared<BatterySaverNotifier>(), false})),
      _batterySaver(_shared->notifier) {}

BatterySaverController::~BatterySaverController() { _shared->disposed = true; }

Future<void> BatterySaverController::load() { return loadTask(_shared).future(); }

Future<void> BatterySaverController::onChanged(bool value) { return changeTask(_shared, value).future(); }

ui::WidgetPtr BatterySaverController::entry() const {
  const std::shared_ptr<Shared> shared = _shared;
  const BatterySaverChanged changed = [shared](bool value) { changeTask(shared, value).ignore(); };
  return BatterySaverListener::create(
      {.key = keyOf(kEntryKey),
       .notifier = _batterySaver,
       .builder = [changed, notifier = _batterySaver](ui::BuildContext& context,
                                                      const BatterySaverState& state) -> ui::WidgetPtr {
         const auto& texts = ui::Localizations::of(context);
         ui::BuildContext* page = &context;
         return TextByIconTile::create(
             {.title = texts.tr("battery_saver_title"),
              .subtitle = texts.tr(state.applying ? "battery_saver_applying" : "battery_saver_subtitle"),
              .onPressed = [page, changed, notifier] { showBatterySaverSheet(*page, changed, notifier).ignore(); },
              .leadingBadge = SettingsIconBadge::create({.icon = AppIcons::batterySaver, .color = SettingsColors::green}),
              .trailing = BatterySaverSwitch::create(
                  {.key = keyOf(BatterySaverController::kToggleKey), .state = state, .onChanged = changed}),
              .draxoBadge = DraxoBadge::create({})});
       }});
}

void BatterySaverController::dispose() {
  if (_shared->disposed) return;
  _shared->disposed = true;
  _batterySaver->dispose();
}

}  // namespace korvel::app
