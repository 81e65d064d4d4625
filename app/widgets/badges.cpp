/*
 * Builds the badges as stateless widgets: each build turns its props, the palette and the
 * localised texts into a small tree. The two pill badges share one helper, and the text styles
 * come from another. The place flag is the one with real choices: flagCode decides between a flag
 * and a letter, and build draws either on the same disc. The banner and the close button wrap
 * their content in a notice reporter and a focus ring.
 */
#include "app/widgets/badges.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/flags/country_codes.h"
#include "app/widgets/flags/flag_image.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/upper_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::TextStyle small(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w600) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// One colour drives the whole pill: the icon, text and border take it in full and the fill takes
// it at 16 % opacity. The row takes its minimum size, so the pill is as wide as its content, and
// the text stays on one line.
ui::WidgetPtr pill(ui::IconData icon, ui::Color colour, std::string text) {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3})),
      .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.16),
                                      .border = ui::Border::all(ui::BorderSide{.color = colour, .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
      .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                .children = {ui::Icon::create({.icon = icon, .size = 12, .color = colour}),
                                             ui::SizedBox::create({.width = 4}),
                                             ui::Text::create({.data = std::move(text),
                                                               .style = small(10, colour, ui::FontWeight::w700),
                                                               .maxLines = 1})}}),
  });
}

}  // namespace

ui::WidgetPtr NoIpv6Badge::build(ui::BuildContext& context) const {
  return pill(AppIcons::wifiOff, KorvelPalette::muted, ui::Localizations::of(context).tr("protocol_ipv6_unsupported_badge"));
}

ui::WidgetPtr DraxoBadge::build(ui::BuildContext&) const { return pill(AppIcons::bolt, KorvelPalette::accent, kWord); }

// The single test for flag or letter: build and showsFlag both go through it, so they cannot
// disagree. A missing code and one that flagCountryCode does not accept both end as no value.
std::optional<std::string> ServicePlaceFlag::flagCode() const {
  if (!props.countryCode) return std::nullopt;
  return flagCountryCode(*props.countryCode);
}

// Tells only that the code names a flag, not that the image has loaded or can be.
bool ServicePlaceFlag::showsFlag() const { return flagCode().has_value(); }

std::string ServicePlaceFlag::discLetter() const {
  const std::string_view name = text::trim(props.placeName);
  // Text that is not valid UTF-8 is turned away before its first character is taken, so it gives
  // "?" just as a blank name does. A name such as "  berlin" is trimmed first and gives "B".
  if (name.empty() || !text::isValidUtf8(name)) return "?";
  return upperCased(text::firstCodePoints(name, 1));
}

ui::WidgetPtr ServicePlaceFlag::build(ui::BuildContext& context) const {
  const double size = props.size;
  const std::optional<std::string> code = flagCode();
  // The flag lies on the plain disc, which shows while it loads and where it cannot load.
  ui::WidgetPtr content;
  // The letter depends on the code alone. With a valid code but no asset bundle, content stays
  // null and the disc is left plain, without a letter.
  if (code) {
    const ui::AssetBundleRef& bundle = ui::ImageServices::of(context).assetBundle();
    if (bundle) {
      // Drawn for the screen's pixels, so the flag is sharp at every ratio.
      const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context);
      // Without a media query above it the flag is made for a ratio of 1. The ratio goes only to
      // the image maker; the widget's width and height stay in logical units, so a flag of size 28
      // takes up 28 at every ratio.
      const double ratio = media ? media->devicePixelRatio : 1.0;
      content = ui::ClipOval::create({.child = ui::Image::create({
                                       .image = FlagImage::make(bundle, *code, size, ratio),
                                       .width = size,
                                       .height = size,
                                       .fit = ui::BoxFit::cover,
                                       .filterQuality = ui::FilterQuality::medium,
                                   })});
    }
  } else {
    // The letter scales with the disc: size 28 gives a font size of 14.
    content = ui::Text::create({.data = discLetter(), .style = small(size / 2, KorvelPalette::white, ui::FontWeight::w700)});
  }
  // The same disc carries the flag, the letter or nothing, so the widget keeps its size while a
  // flag loads and the layout around it does not shift.
  ui::WidgetPtr face = ui::Container::create({
      .alignment = ui::AlignmentGeometry(ui::Alignment::center),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .shape = ui::BoxShape::circle},
      .width = size,
      .height = size,
      .child = std::move(content),
  });
  // The opacity goes around the finished disc, so the background fades together with the flag or
  // letter. Undimmed, no wrapper is added.
  if (!props.dimmed) return face;
  return ui::Opacity::create({.opacity = 0.55, .child = std::move(face)});
}

ui::WidgetPtr KillSwitchBlockedBanner::build(ui::BuildContext& context) const {
  const std::string text = ui::Localizations::of(context).tr("kill_switch_blocked_indicator");
  // The text is flexible, so a long translation wraps within the width left beside the shield, up
  // to two lines, and then ends in an ellipsis.
  ui::WidgetPtr row = ui::Row::create({
      .mainAxisAlignment = ui::MainAxisAlignment::center,
      .children = {ui::Icon::create({.icon = AppIcons::shield, .size = 18, .color = KorvelPalette::danger}),
                   ui::SizedBox::create({.width = 6}),
                   ui::Flexible::create({.child = ui::Text::create({.data = text,
                                                                    .style = small(13, KorvelPalette::danger),
                                                                    .textAlign = ui::TextAlign::center,
                                                                    .maxLines = 2,
                                                                    .overflow = ui::TextOverflow::ellipsis})})},
  });
  // The reported values are fixed strings, not the translated text, so the notice is reported
  // alike in every language.
  return NoticeImpression::create({.reason = "kill_switch_blocked",
                                   .severity = "error",
                                   .presentation = "banner",
                                   .screen = "HomePage",
                                   .identity = "kill_switch_blocked",
                                   .child = std::move(row)});
}

ui::WidgetPtr CardCloseButton::build(ui::BuildContext& context) const {
  const std::string tooltip = ui::Localizations::of(context).tr("close");
  // The ring's radius is derived from the side so that it follows the button's size: a side of 32
  // gives 16, a full circle. The icon has no text of its own, so the tooltip's words also serve as
  // its semantic label.
  return TvFocusRing::create({
      .borderRadius = props.side / 2,
      .child = ui::IconButton::create({.icon = ui::Icons::close,
                                       .onPressed = props.onPressed,
                                       .iconSize = 18,
                                       .size = props.side,
                                       .color = KorvelPalette::white,
                                       .tooltip = tooltip,
                                       .semanticLabel = tooltip}),
  });
}

}  // namespace korvel::app
