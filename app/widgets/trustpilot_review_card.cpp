#include "app/widgets/trustpilot_review_card.h"

#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

struct ReviewLink {
  std::string source = TrustpilotReviewCard::kDefaultReviewAddress;
  bool parsed = false;
  std::optional<std::string> address;
  TrustpilotReviewCard::Opener opener;
};

ReviewLink& reviewLink() {
  static ReviewLink link;  // one per process
  return link;
}

// An absolute https address with a host and nothing unexpected in it.
std::optional<std::string> parseAddress(const std::string& text) {
  const std::optional<text::Url> url = text::Url::parse(text);
  if (!url || url->scheme() != "https" || !url->hasAuthority() || url->userInfo()) return std::nullopt;
  for (unsigned char c : text) {
    if (c >= 0x7F) return std::nullopt;
  }
  return text;
}

// The card's element, held weakly: the answer may come after the card went away.
using CardRef = std::weak_ptr<ui::Element>;

void showFailure(const CardRef& card, const std::string& text) {
  std::shared_ptr<ui::Element> context = card.lock();
  if (!context || !context->mounted()) return;
  if (ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(*context)) {
    messenger->showSnackBar({.content = ui::Text::create({.data = text})}).ignore();
  }
}

void openReviewPage(const CardRef& card, std::string failureText) {
  ReviewLink& link = reviewLink();
  if (!link.parsed) {
    link.address = parseAddress(link.source);
    link.parsed = true;
  }
  if (!link.address) {
    showFailure(card, failureText);
    return;
  }
  toolkit::async::Future<bool> opened =
      link.opener ? link.opener(*link.address) : launchUrl(*link.address, LaunchMode::externalApplication);
  opened.onComplete([card, failureText](const toolkit::async::Future<bool>& result) {
    const bool ok = !result.hasError() && result.value();
    if (!ok) showFailure(card, failureText);
  });
}

}  // namespace

const std::optional<std::string>& TrustpilotReviewCard::reviewAddress() {
  ReviewLink& link = reviewLink();
  if (!link.parsed) {
    link.address = parseAddress(link.source);
    link.parsed = true;
  }
  return link.address;
}

void TrustpilotReviewCard::setForTesting(std::optional<std::string> address, Opener opener) {
  ReviewLink& link = reviewLink();
  link = ReviewLink{};
  if (address) link.source = *address;
  link.opener = std::move(opener);
}

ui::WidgetPtr TrustpilotReviewCard::build(ui::BuildContext& context) const {
  auto text = [](const std::string& t, double size, ui::Color colour, ui::FontWeight weight) {
    return ui::Text::create({.data = t,
                             .style = ui::TextStyle{.color = colour, .fontFamily = KorvelPalette::kFontFamily,
                                                    .fontSize = size, .fontWeight = weight}});
  };
  const CardRef card = context.element().weak_from_this();
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                      .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::muted, .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
      .width = 320,
      .child = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {text(props.title, 16, KorvelPalette::white, ui::FontWeight::w700),
                       ui::SizedBox::create({.height = 6}),
                       text(props.description, 13, KorvelPalette::muted, ui::FontWeight::w400),
                       ui::SizedBox::create({.height = 12}),
                       TvFocusRing::create({
                           .borderRadius = 22,
                           .child = ui::OutlinedButton::create({
                               .onPressed = [card, failure = props.failureText] { openReviewPage(card, failure); },
                               .style = {.foregroundColor = KorvelPalette::white, .borderColor = KorvelPalette::muted},
                               .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                         .children = {ui::Icon::create({.icon = AppIcons::openInNew,
                                                                                        .size = 18}),
                                                                      ui::SizedBox::create({.width = 8}),
                                                                      ui::Text::create({.data = props.buttonLabel})}}),
                           }),
                       })},
      }),
  });
}

}  // namespace korvel::app
