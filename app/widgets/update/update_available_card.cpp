/*
 * Builds the update card's widget tree and runs the coroutine that opens an offer's link. A press
 * on the card's main area goes from build to launchOffer, which starts launchTask. That coroutine
 * passes download links through rebased, then hands the result to opened. Nothing is shared
 * between these steps: offers and links travel as copies, so a launch does not depend on the card
 * still existing. Failures along the way become an empty optional or false, which launchTask uses
 * to choose its fallback.
 */
#include "app/widgets/update/update_available_card.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/update/update_card_shell.h"
#include "app/widgets/update/update_prompt_event.h"
#include "app/widgets/update/update_test_build_settings.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// Wraps the name in a std::string, so the key holds the text itself and not the address of the
// literal.
ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle cardStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The link's path (with its leading "/") on the selected site address; none when either
// does not parse.
Task<std::optional<std::string>> rebased(std::string link) {
  // The link is checked before the wait for the site address, so a link that does not parse ends
  // here without that wait.
  const std::optional<text::Url> parsed = text::Url::parse(link);
  if (!parsed) co_return std::nullopt;
  std::string origin = co_await SiteEndpoint::ready();
  const std::optional<text::Url> site = text::Url::parse(origin);
  // The parsed site serves only as a check. The result is built from the origin string, so a path
  // already in it stays as a prefix: an origin ending in "/eu/" and the path "/get" end in
  // "/eu/get".
  if (!site || site->host().empty()) co_return std::nullopt;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  std::string path = parsed->path();
  // With the origin's trailing slashes removed, this leaves exactly one slash at the join:
  // "get/mac" becomes "/get/mac". An empty path stays empty, and the result is then the bare
  // origin.
  if (!path.empty() && path.front() != '/') path.insert(path.begin(), '/');
  co_return origin + path;
}

// Folds both ways of failing, a false result and an exception, into false, so the caller has one
// value to test.
Task<bool> opened(std::string link) {
  try {
    // The co_await must stay inside the try: an exception from the launch surfaces where the
    // result is awaited, and returning the task unawaited would let it escape the catch.
    co_return co_await launchUrl(std::move(link), LaunchMode::externalApplication);
  } catch (...) {
    co_return false;
  }
}

// Takes the offer by value because a coroutine keeps a reference parameter only as a reference,
// which could dangle once the caller has gone on.
Task<> launchTask(UpdateOffer offer) {
  std::string link = offer.link;
  if (offer.target == UpdateOfferTarget::download) {
    try {
      // rebased gets a copy, so link still holds the offer's address if the result is empty or an
      // exception is thrown.
      if (std::optional<std::string> moved = co_await rebased(link)) link = std::move(*moved);
    } catch (...) {
      // The offer's own link, then.
    }
  }
  const bool done = co_await opened(link);
  // The result of this second attempt is dropped, so the task ends the same way whether or not the
  // page opened. Other targets get no second attempt.
  if (!done && offer.target == UpdateOfferTarget::testFlight) co_await opened(kTestBuildServicePage);
}

}  // namespace

const char* UpdateAvailableCard::subtitleKey(UpdateOfferTarget target) {
  // There is no default case, so compilers that check enum switches can warn when a new target is
  // added without a subtitle.
  switch (target) {
    case UpdateOfferTarget::appStore: return "update_available_app_store";
    case UpdateOfferTarget::testFlight: return "update_available_testflight";
    case UpdateOfferTarget::googlePlay: return "update_available_google_play";
    case UpdateOfferTarget::download: return "update_available_download";
  }
  // Reached only by a value outside the four cases, which a C++ enum can hold; it gets the
  // download wording.
  return "update_available_download";
}

toolkit::async::Future<void> UpdateAvailableCard::launchOffer(const UpdateOffer& offer) {
  // The offer is copied into the coroutine during this call, so the caller's reference need not
  // outlive it.
  return launchTask(offer).future();
}

ui::WidgetPtr UpdateAvailableCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // A local copy for the press handler to capture. The handler can run long after build has
  // returned, and it holds neither this nor a reference to props.
  const UpdateOffer offer = props.offer;
  ui::WidgetPtr lines = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       // The title wraps and the card grows: in some languages it takes two lines.
       .children = {ui::Text::create({.data = texts.tr("update_available_title", {{"version", offer.label(props.clientVersion)}}),
                                      .style = cardStyle(KorvelPalette::white, 15, ui::FontWeight::w700)}),
                    ui::SizedBox::create({.height = 3}),
                    ui::Row::create({.children = {ui::Flexible::create({.child = ui::Text::create(
                                                                            {.data = texts.tr(subtitleKey(offer.target)),
                                                                             .style = cardStyle(KorvelPalette::caption, 12, ui::FontWeight::w500)})}),
                                                  ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 16,
                                                                    .color = KorvelPalette::caption})}})}});
  // The press handler does not call onDismiss, so accepting the offer leaves removal of the card
  // to its owner.
  ui::WidgetPtr open = ui::KeyedSubtree::create(
      {.key = keyOf(kButtonKey),
       .child = pressable({.onPressed =
                               [offer] {
                                 // Recorded before the launch starts, so the event counts the
                                 // press itself, even if no link opens.
                                 updatePromptEvent("update_prompt_accepted", offer);
                                 launchOffer(offer).ignore();
                               },
                           .ringRadius = 12},
                          ui::Row::create({.children = {ui::Container::create(
                                                            {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                                                             .decoration = ui::BoxDecoration{.color = SettingsColors::blue.withOpacity(0.16),
                                                                                             .borderRadius = ui::BorderRadius::circular(12)},
                                                             .width = detail::UpdateCardShell::kBadgeSize,
                                                             .height = detail::UpdateCardShell::kBadgeSize,
                                                             .child = ui::Icon::create({.icon = AppIcons::systemUpdate,
                                                                                        .size = 22,
                                                                                        .color = SettingsColors::blue})}),
                                                        ui::SizedBox::create({.width = detail::UpdateCardShell::kBadgeGap}),
                                                        ui::Expanded::create({.child = std::move(lines)})}}))});
  // The close button sits beside the pressable area, not within it, so dismissing is separate from
  // launching the offer.
  return ui::Container::create(
      {.key = keyOf(kKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Row::create({.children = {ui::Expanded::create({.child = std::move(open)}), ui::SizedBox::create({.width = 4}),
                                               detail::updateCardCloseButton(kDismissKey, texts.tr("update_available_dismiss"),
                                                                             props.onDismiss)}})});
}

}  // namespace korvel::app
