#include "app/main/gate/startup_recovery_screen.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/main/theme/app_theme.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;

namespace {

constexpr std::string_view kOwnEnglish = R"({
  "startup_stuck_title": "Starting takes longer than usual",
  "startup_stuck_body": "Korvel VPN is still getting ready. You can open the app now, keep waiting, reset the network connection or ask our support for help.",
  "continue": "Continue",
  "retry": "Retry",
  "startup_stuck_reset_network": "Reset network",
  "vpn_provisioning_contact_support": "Contact support",
  "startup_reset_not_stopped": "Not confirmed stopped: {names}. You can try again.",
  "startup_reset_firewall_hold": "the traffic hold"
})";

constexpr double kButtonHeight = 48;
constexpr double kButtonGap = 10;
constexpr double kBusyGap = 14;
constexpr double kBusySide = 20;
constexpr double kEdge = 24;

ui::KeyRef named(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Null while busy: the toolkit shows a button without an action disabled.
std::function<void()> unlessBusy(const std::function<void()>& action, bool busy) {
  if (busy || !action) return nullptr;
  return action;
}

// Every button shows the TV focus ring while it holds the remote's focus.
ui::WidgetPtr ringed(ui::WidgetPtr button) {
  return TvFocusRing::create({.borderRadius = kButtonHeight / 2, .child = std::move(button)});
}

ui::WidgetPtr label(const std::string& text) {
  return ui::Text::create({.data = text, .textAlign = ui::TextAlign::center, .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

// "WireGuard, the traffic hold": product names as they are, keys in the user's language.
std::string stopNames(const l10n::Localizations& texts, const std::vector<ResetStopName>& names) {
  std::string joined;
  for (const ResetStopName& n : names) joined += (joined.empty() ? "" : ", ") + (n.translated ? texts.tr(n.name) : n.name);
  return joined;
}

ui::WidgetPtr column(ui::BuildContext& context, const StartupRecoveryScreenProps& p) {
  const l10n::Localizations& texts = ui::Localizations::of(context);
  const double logo = StartupRecoveryScreen::logoSide(ui::MediaQuery::sizeOf(context));
  // The app's own call-to-action colours, as the shared buttons have them.
  const ui::ButtonStyle primary{.backgroundColor = KorvelPalette::accent, .foregroundColor = KorvelPalette::white,
                                .minHeight = kButtonHeight};
  const ui::ButtonStyle style{.foregroundColor = KorvelPalette::white, .borderColor = KorvelPalette::muted,
                              .minHeight = kButtonHeight};
  ui::WidgetList items{
      ui::Center::create({.child = ui::SizedBox::square(
                              logo, ui::KeyedSubtree::create(
                                        {.key = StartupRecoveryScreen::logoKey(),
                                         .child = assetImage(context, StartupRecoveryScreen::kLogoAsset,
                                                             {.width = logo, .height = logo,
                                                              .fit = ui::BoxFit::contain})}))}),
      gap(20),
      ui::Text::create({.data = texts.tr(StartupRecoveryScreen::kTitleKey),
                        .style = ui::TextStyle{.color = ui::Colors::white, .fontSize = 20,
                                               .fontWeight = ui::FontWeight::w700},
                        .textAlign = ui::TextAlign::center}),
      gap(10),
      ui::Text::create({.data = texts.tr(StartupRecoveryScreen::kBodyKey),
                        .style = ui::TextStyle{.color = ui::Colors::white70, .fontSize = 14},
                        .textAlign = ui::TextAlign::center}),
      gap(22),
      ringed(ui::FilledButton::create({.key = StartupRecoveryScreen::continueButtonKey(),
                                       .onPressed = unlessBusy(p.onContinue, p.busy), .style = primary,
                                       // A remote needs a control to start from.
                                       .autofocus = TvDevice::isOn(),
                                       .child = label(texts.tr(StartupRecoveryScreen::kContinueKey))})),
      gap(kButtonGap),
      ringed(ui::OutlinedButton::create({.key = StartupRecoveryScreen::retryButtonKey(),
                                         .onPressed = unlessBusy(p.onRetry, p.busy), .style = style,
                                         .child = label(texts.tr(StartupRecoveryScreen::kRetryKey))})),
      gap(kButtonGap),
      ringed(ui::OutlinedButton::create({.key = StartupRecoveryScreen::resetNetworkButtonKey(),
                                         .onPressed = unlessBusy(p.onResetNetwork, p.busy), .style = style,
                                         .child = label(texts.tr(StartupRecoveryScreen::kResetNetworkKey))})),
      gap(kButtonGap),
      ringed(ui::OutlinedButton::create({.key = StartupRecoveryScreen::supportButtonKey(),
                                         .onPressed = unlessBusy(p.onSupport, p.busy), .style = style,
                                         .child = label(texts.tr(StartupRecoveryScreen::kSupportKey))})),
      // The indicator's room is kept while idle, so nothing moves when a reset starts.
      gap(kBusyGap),
      ui::SizedBox::create(
          {.height = kBusySide,
           .child = p.busy ? ui::Center::create({.child = ui::CircularProgressIndicator::create(
                                                     {.key = StartupRecoveryScreen::busyIndicatorKey(),
                                                      .color = ui::Colors::white, .strokeWidth = 2.5,
                                                      .size = kBusySide})})
                           : nullptr}),
  };
  if (!p.notStopped.empty() && !p.busy) {
    items.push_back(gap(8));
    items.push_back(ui::Text::create(
        {.key = StartupRecoveryScreen::notStoppedKey(),
         .data = texts.tr(StartupRecoveryScreen::kNotStoppedKey, {{"names", stopNames(texts, p.notStopped)}}),
         .style = ui::TextStyle{.color = KorvelPalette::warning, .fontSize = 13},
         .textAlign = ui::TextAlign::center}));
  }
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(items)});
}

// The column centred in the window, scrolling when the window is too small for it.
ui::WidgetPtr content(ui::BuildContext& context, const StartupRecoveryScreenProps& p) {
  return ui::ColoredBox::create({
      .color = KorvelPalette::splash,
      .child = ui::Stack::create({
          .fit = ui::StackFit::expand,
          .children = {
              assetImage(context, StartupRecoveryScreen::kBackgroundAsset, {.fit = ui::BoxFit::cover}),
              ui::SafeArea::create({.child = ui::LayoutBuilder::create({.builder = [p](ui::BuildContext& inner,
                                                                                      const ui::BoxConstraints& room) {
                return ui::SingleChildScrollView::create({.child = ui::ConstrainedBox::create({
                    .constraints = ui::BoxConstraints{0, room.maxWidth, room.maxHeight, ui::BoxConstraints::kInfinity},
                    .child = ui::Center::create({.child = ui::Padding::create(
                        {.padding = ui::EdgeInsets::all(kEdge),
                         .child = ui::ConstrainedBox::create(
                             {.constraints = ui::BoxConstraints{0, StartupRecoveryScreen::kMaxContentWidth, 0,
                                                                ui::BoxConstraints::kInfinity},
                              .child = column(inner, p)})})}),
                })});
              }})}),
          },
      }),
  });
}

}  // namespace

ui::KeyRef StartupRecoveryScreen::continueButtonKey() {
  static const ui::KeyRef key = named("startup-recovery-continue");
  return key;
}
ui::KeyRef StartupRecoveryScreen::retryButtonKey() {
  static const ui::KeyRef key = named("startup-recovery-retry");
  return key;
}
ui::KeyRef StartupRecoveryScreen::resetNetworkButtonKey() {
  static const ui::KeyRef key = named("startup-recovery-reset-network");
  return key;
}
ui::KeyRef StartupRecoveryScreen::supportButtonKey() {
  static const ui::KeyRef key = named("startup-recovery-support");
  return key;
}
ui::KeyRef StartupRecoveryScreen::busyIndicatorKey() {
  static const ui::KeyRef key = named("startup-recovery-busy");
  return key;
}
ui::KeyRef StartupRecoveryScreen::logoKey() {
  static const ui::KeyRef key = named("startup-recovery-logo");
  return key;
}
ui::KeyRef StartupRecoveryScreen::notStoppedKey() {
  static const ui::KeyRef key = named("startup-recovery-not-stopped");
  return key;
}

double StartupRecoveryScreen::logoSide(ui::Size size) {
  return std::min(kMaxLogoSide, std::min(size.width, size.height) / 3);
}

std::shared_ptr<const l10n::Localizations> StartupRecoveryScreen::ownTexts() {
  static const auto texts = [] {
    const l10n::Translations english = l10n::Translations::parse(kOwnEnglish);
    return std::make_shared<const l10n::Localizations>(l10n::Locale("en"), english, l10n::Locale("en"), english);
  }();
  return texts;
}

ui::WidgetPtr StartupRecoveryScreen::build(ui::BuildContext& context) const {
  const StartupRecoveryScreenProps p = props;
  ui::WidgetPtr body = ui::Builder::create({.builder = [p](ui::BuildContext& inner) { return content(inner, p); }});
  // Shown on its own (the gate brings the theme), the screen brings the app's look along.
  if (!hasAppTheme(context)) body = withAppTheme(std::move(body));
  if (ui::Localizations::maybeOf(context)) return body;
  // Before the root installed the app's texts: the translation service's, when it has them.
  std::shared_ptr<const l10n::Localizations> service = p.translations ? p.translations() : nullptr;
  return ui::Localizations::create({.localizations = service ? std::move(service) : ownTexts(), .child = std::move(body)});
}

}  // namespace korvel::app
