#include "app/main/gate/startup_recovery_screen.h"

#include <string>
#include <utility>

#include "app/main/theme/app_theme.h"
#include "app/main/gate/splash_artwork.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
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
  "vpn_provisioning_contact_support": "Contact support"
})";

// The panel under the artwork: the splash's own colour, so the two read as one screen.
constexpr ui::Color kPanelColour = KorvelPalette::splash;
constexpr double kButtonHeight = 48;
constexpr double kButtonGap = 10;
constexpr double kBusyGap = 14;
constexpr double kFadeHeight = 72;
constexpr double kBusySide = 20;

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

ui::WidgetPtr content(ui::BuildContext& context, const StartupRecoveryScreenProps& p) {
  const l10n::Localizations& texts = ui::Localizations::of(context);
  // The app's own call-to-action colours, as the shared buttons have them.
  const ui::ButtonStyle primary{.backgroundColor = KorvelPalette::accent, .foregroundColor = KorvelPalette::white,
                                .minHeight = kButtonHeight};
  const ui::ButtonStyle style{.foregroundColor = KorvelPalette::white, .borderColor = KorvelPalette::muted,
                              .minHeight = kButtonHeight};
  ui::WidgetList panel{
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
  };
  // The indicator's room is kept while idle, so the panel keeps its height and its title
  // stays where it is when a reset starts.
  panel.push_back(gap(kBusyGap));
  panel.push_back(ui::SizedBox::create(
      {.height = kBusySide,
       .child = p.busy ? ui::Center::create({.child = ui::CircularProgressIndicator::create(
                                                 {.key = StartupRecoveryScreen::busyIndicatorKey(),
                                                  .color = ui::Colors::white, .strokeWidth = 2.5, .size = kBusySide})})
                       : nullptr}));
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = {
      ui::Expanded::create({.child = ui::Stack::create({.fit = ui::StackFit::expand, .children = {
          splashArtwork(),
          // The artwork fades into the panel rather than ending at an edge.
          ui::Positioned::create({.left = 0, .right = 0, .bottom = 0, .height = kFadeHeight,
                                  .child = ui::DecoratedBox::create({.decoration = ui::BoxDecoration{
                                      .gradient = ui::LinearGradient{
                                          .begin = ui::Alignment::topCenter, .end = ui::Alignment::bottomCenter,
                                          .colors = {kPanelColour.withOpacity(0),
                                                     kPanelColour}}}})}),
      }})}),
      ui::ColoredBox::create({.color = kPanelColour, .child = ui::SafeArea::create({
          .top = false,
          .child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(24, 8, 24, 24),
                                        .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                     .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                     .children = std::move(panel)})})})}),
  }});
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
  return ui::Localizations::create({.localizations = ownTexts(), .child = std::move(body)});
}

}  // namespace korvel::app
