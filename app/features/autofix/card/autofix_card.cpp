/*
 * Builds the card from a head row and a fix button inside a tinted frame, then wraps it in a
 * NoticeImpression that reports it as shown. The state reads the account revision once when it is
 * initialised, while each build takes the props, texts and theme afresh. The later impression
 * check compares that stored revision with the live one. The fix and dismiss callbacks go straight
 * to their buttons and do not depend on this check.
 */
#include "app/features/autofix/card/autofix_card.h"

#include <limits>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The 22 icon centred in the 40 circle leaves 9 on each side.
constexpr double kBadgeSide = 40;
constexpr double kBadgeIcon = 22;
constexpr double kCornerRadius = 18;

ui::KeyRef keyOf(const char* text) { return ui::ValueKey<std::string>::make(text); }

// Shared by the title, subtitle and button label. Text beyond maxLines ends in an ellipsis, so a
// long translation cannot grow the card without limit.
ui::WidgetPtr cardText(std::string text, double size, ui::Color colour, ui::FontWeight weight, int maxLines) {
  return ui::Text::create({.data = std::move(text),
                           .style = ui::TextStyle{.color = colour,
                                                  .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                  .fontSize = size,
                                                  .fontWeight = weight,
                                                  .height = 1.3},
                           .maxLines = maxLines,
                           .overflow = ui::TextOverflow::ellipsis});
}

// The card keeps the account revision it was first shown under: after a change of account
// its impression no longer counts until the home screen builds a new card.
class AutofixCardState final : public ui::State<AutofixCard> {
 public:
  // Read here and not in build: a rebuild after a change of account would otherwise adopt the new
  // revision, and the old card would count as current again.
  void initState() override { _accountRevision = MyAPI::accountRevision().value(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const AutofixCardProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ui::ColorScheme& scheme = ui::Theme::of(context).colorScheme;
    // The theme's error colours: the badge and the outline in the error colour, the button
    // in the error container's colours.
    const ui::Color tone = scheme.error;

    // The title comes first in the list and is present in both layouts; the rest of the text
    // column is appended below.
    ui::WidgetList words{cardText(texts.tr(AutofixCard::titleKey(p.connect)), 15, KorvelPalette::white,
                                  ui::FontWeight::w700, 2)};
    // The gap and the subtitle are left out together, so the compact card has no empty space under
    // its title.
    if (!p.compact) {
      words.push_back(ui::SizedBox::create({.height = 4}));
      words.push_back(cardText(texts.tr("autofix_card_subtitle"), 13, KorvelPalette::caption, ui::FontWeight::w400, 3));
    }
    ui::WidgetPtr badge = ui::Container::create({
        .decoration = ui::BoxDecoration{.color = tone.withOpacity(0.18), .shape = ui::BoxShape::circle},
        .width = kBadgeSide,
        .height = kBadgeSide,
        .child = ui::Center::create({.child = ui::Icon::create({.icon = AppIcons::wifiOff, .size = kBadgeIcon, .color = tone})}),
    });
    // Expanded gives the text the width left between the badge and the close button, so a long
    // title wraps instead of pushing the button out. On a 420 wide card that is at most 420 - 22
    // padding - 40 badge - 12 gap - 28 button = 318. The compact layout centres the row, the full
    // one aligns it to the top beside the longer text.
    ui::WidgetPtr head = ui::Row::create(
        {.crossAxisAlignment = p.compact ? ui::CrossAxisAlignment::center : ui::CrossAxisAlignment::start,
         .children = {std::move(badge), ui::SizedBox::create({.width = 12}),
                      ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                         .children = std::move(words)})}),
                      CardCloseButton::create(
                          {.key = keyOf(AutofixCard::kDismissKey), .onPressed = p.dismiss, .side = AutofixCard::kCloseSide})}});

    // Half the minimum height, 40 / 2 = 20, gives the focus ring fully round ends at that height.
    // Change the radius along with the button's height.
    ui::WidgetPtr button = TvFocusRing::create({
        .borderRadius = AutofixCard::kButtonMinHeight / 2,
        .child = ui::FilledButton::create({
            .key = keyOf(AutofixCard::kFixKey),
            .onPressed = p.fix,
            .style = ui::ButtonStyle{.backgroundColor = scheme.errorContainer,
                                     .foregroundColor = scheme.onErrorContainer,
                                     .padding = ui::EdgeInsets::symmetric({.horizontal = 20, .vertical = 8}),
                                     .minWidth = AutofixCard::kButtonMinWidth,
                                     .minHeight = AutofixCard::kButtonMinHeight},
            .child = cardText(texts.tr("autofix_card_button"), 14, scheme.onErrorContainer, ui::FontWeight::w700, 1),
        }),
    });

    // Only the width is capped; the height is unbounded so that wrapped text can make the card
    // taller. The column stretches its children across the card, and the Center around the button
    // lets it keep its own width.
    ui::WidgetPtr card = ui::ConstrainedBox::create({
        .key = keyOf(AutofixCard::kKey),
        .constraints = ui::BoxConstraints(0, AutofixCard::kMaxWidth, 0, std::numeric_limits<double>::infinity()),
        .child = ui::Container::create({
            .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(14, 12, 8, 12)),
            .decoration = ui::BoxDecoration{.color = tone.withOpacity(0.10),
                                            .border = ui::Border::all(ui::BorderSide{.color = tone.withOpacity(0.55), .width = 1}),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kCornerRadius))},
            .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                         .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = {std::move(head), ui::SizedBox::create({.height = 12}),
                                                      ui::Center::create({.child = std::move(button)})}}),
        }),
    });
    // Copied into a local so that the test below captures a plain number and not the state, which
    // may be gone when the test runs. With revision 7 stored and 8 live after a change of account,
    // the test returns false although the card may still be on screen.
    const int kept = _accountRevision;
    // The reason follows the same connect flag as the title, so the reported notice matches the
    // text the user saw.
    return NoticeImpression::create({.reason = AutofixCard::noticeReason(p.connect),
                                     .severity = "error",
                                     .presentation = "banner",
                                     .screen = "HomePage",
                                     .isStillCurrent = [kept] { return MyAPI::accountRevision().value() == kept; },
                                     .child = std::move(card),
                                     .onShown = p.shown});
  }

 private:
  // A placeholder until initState stores the real revision.
  int _accountRevision = 0;
};

}  // namespace

// Each new state reads the revision again, so a card built under a new key starts with the current
// account.
std::shared_ptr<ui::StateBase> AutofixCard::createState() const { return std::make_shared<AutofixCardState>(); }

}  // namespace korvel::app
