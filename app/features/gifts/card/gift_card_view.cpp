/*
 * Builds the gift card and its thumbnail from the widget's properties and a design's colours and
 * icon. The state holds what outlives a single build: the texts of the card's language and the
 * controller that moves the logo. Both are brought up to date when dependencies or properties
 * change, and build only reads them. The full card collects its lines from top to bottom and lays
 * them over the decoration; the thumbnail takes a separate, shorter path.
 */
#include "app/features/gifts/card/gift_card_view.h"

#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "app/features/gifts/card/gift_card_decor.h"
#include "app/features/gifts/card/gift_card_logo.h"
#include "app/features/gifts/card/gift_card_strings.h"
#include "app/features/gifts/ui/gift_icons.h"
#include "app/widgets/asset_image.h"
#include "lib/text/trim.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/aspect_ratio.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kWhite{0xFFFFFFFF};

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Shared by both forms, which differ only in the corner radius: 24 for the card, 12 for the
// thumbnail.
ui::BoxDecoration face(const GiftDesignLook& look, double radius) {
  return ui::BoxDecoration{
      .border = ui::Border::all({.color = kWhite.withOpacity(0.14), .width = 1}),
      .borderRadius = ui::BorderRadius::circular(radius),
      .gradient = ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                     .end = ui::Alignment::bottomRight,
                                     .colors = {look.from, look.middle, look.to}}};
}

// All text drawn by either form passes through here, so it is white and centred throughout;
// emphasis comes from size, weight, style and opacity.
ui::WidgetPtr line(std::string text, double size, ui::FontWeight weight, ui::KeyRef k = nullptr,
                   std::optional<ui::FontStyle> style = std::nullopt, double opacity = 1) {
  return ui::Text::create({.key = std::move(k),
                           .data = std::move(text),
                           .style = ui::TextStyle{.color = kWhite.withOpacity(opacity),
                                                  .fontSize = size,
                                                  .fontWeight = weight,
                                                  .fontStyle = style},
                           .textAlign = ui::TextAlign::center});
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The design's decoration layer, filling the card behind its contents.
ui::WidgetPtr decor(const std::string& design, bool thumbnail) {
  // Each build makes a new painter that carries only the design and the form, the two values that
  // decide the pattern.
  return ui::Positioned::fill(
      {.child = ui::CustomPaint::create({.painter = std::make_shared<const detail::DecorPainter>(design, thumbnail)})});
}

// The state serves as ticker provider for its own controller, so the controller must not outlive
// it. The texts and the movement each have one update method, called from the lifecycle hooks
// below.
class GiftCardViewState final : public ui::TickerProviderState<GiftCardView> {
 public:
  void initState() override {
    // The controller is only made here and not started: whether it may run depends on the media
    // query, which is first read in didChangeDependencies. Its duration is one full cycle, 4200 ms
    // for a value from 0 to 1.
    _swim = std::make_shared<ui::AnimationController>(
        *this, ui::AnimationControllerOptions{.duration = GiftCardView::kSwimCycle, .behavior = ui::AnimationBehavior::preserve});
  }
  void didChangeDependencies() override {
    // Follows the ticker mode too: a card on a covered page stops moving.
    TickerProviderState::didChangeDependencies();
    // This runs again with each change of a dependency. Texts already kept come straight from the
    // cache, while a language that could not be read before gets another try.
    loadTexts();
    followAnimate();
  }
  void didUpdateWidget(const GiftCardView& old) override {
    // Only the language decides which file is needed; the other properties are read afresh in
    // build. The movement is checked on each update, since the animate property may have changed
    // with the language staying the same.
    if (old.props.lang != widget().props.lang) loadTexts();
    followAnimate();
  }
  void dispose() override {
    // The controller goes before the base class because it takes its ticks from this state.
    _swim->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const GiftCardViewProps& p = widget().props;
    const GiftDesignLook& look = giftDesignLook(p.design);
    // The thumbnail leaves before any text is looked up, as the number of months is all it writes.
    if (p.thumbnail) return thumb(context, look);
    const toolkit::l10n::Localizations& ui = ui::Localizations::of(context);
    // A text of the card: in the card's language when its file has it, else the interface's.
    const auto t = [&](const char* k, const toolkit::l10n::Args& args = {}) {
      // The choice is made for each key separately, so a card whose file lacks one text shows that
      // one in the interface's language and the rest in its own.
      if (std::optional<std::string> own = GiftCardStrings::lookup(_texts.get(), k)) {
        return toolkit::l10n::formatMessage(*own, args);
      }
      return ui.tr(k, args);
    };
    // Trimming comes before the emptiness checks below, so a name made only of spaces counts as
    // empty and leaves no blank line on the card.
    const std::string recipient(text::trimUnicodeSpace(p.recipientName));
    const std::string message(text::trimUnicodeSpace(p.message));
    const std::string sender(text::trimUnicodeSpace(p.senderName));

    // Each optional block pushes its own gap ahead of itself. When a block is left out its gap
    // goes too, and the spacing of the remaining lines stays the same.
    ui::WidgetList lines;
    // The radius of 999 is far larger than half the badge's height, which gives it fully round
    // ends.
    lines.push_back(ui::Container::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 6}),
         .decoration = ui::BoxDecoration{.color = kWhite.withOpacity(0.16),
                                         .border = ui::Border::all({.color = kWhite.withOpacity(0.28), .width = 1}),
                                         .borderRadius = ui::BorderRadius::circular(999)},
         .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .children = {ui::Icon::create({.icon = look.icon, .size = 16, .color = kWhite}),
                                                ui::SizedBox::create({.width = 6}),
                                                line(t("gift_card_badge"), 12, ui::FontWeight::w600)}})}));
    lines.push_back(gap(14));
    // The figure listens to the controller itself, so a tick moves the logo without building the
    // whole card again. The glow takes the gradient's last colour.
    lines.push_back(detail::Jelly::create({.swim = _swim, .size = 128, .colour = look.to}));
    lines.push_back(gap(12));
    // The term line does not go through the helper above: it has no fallback to the interface's
    // texts, because it needs the plural form of the card's language.
    lines.push_back(line(GiftCardStrings::term(_texts.get(), p.lang, p.months), 30, ui::FontWeight::w800,
                         key(GiftCardView::kTermKey)));
    lines.push_back(gap(2));
    lines.push_back(line("KorvelVPN", 14, ui::FontWeight::w600, nullptr, std::nullopt, 0.85));
    if (!recipient.empty()) {
      lines.push_back(gap(14));
      lines.push_back(line(t("gift_card_for", {{"name", recipient}}), 17, ui::FontWeight::w700,
                           key(GiftCardView::kForKey)));
    }
    if (!message.empty()) {
      lines.push_back(gap(10));
      // The infinite width asks for all the room there is, so the panel spans the card's inner
      // width even behind a message of one word.
      lines.push_back(ui::Container::create(
          {.padding = ui::EdgeInsets::all(12),
           .decoration = ui::BoxDecoration{.color = kWhite.withOpacity(0.12),
                                           .borderRadius = ui::BorderRadius::circular(14)},
           .width = std::numeric_limits<double>::infinity(),
           .child = line(message, 14, ui::FontWeight::w400, nullptr, ui::FontStyle::italic)}));
    }
    if (!sender.empty()) {
      lines.push_back(gap(10));
      lines.push_back(line(t("gift_card_from", {{"name", sender}}), 14, ui::FontWeight::w600));
    }
    lines.push_back(gap(14));
    // The preview flag wins over the unpaid one: a gift with both set gets the preview note, and
    // the paid note appears only when neither is set.
    const char* noteKey = p.preview ? "gift_card_preview_note" : p.unpaid ? "gift_card_unpaid_note" : "gift_card_paid_note";
    lines.push_back(line(t(noteKey), 12, ui::FontWeight::w400, nullptr, std::nullopt, 0.75));

    // The direction follows the card's language and not the interface's, so an Arabic card shown
    // in an English interface still runs right to left.
    const bool rtl = p.lang == "ar" || p.lang == "ur";
    return ui::Directionality::create(
        {.textDirection = rtl ? ui::TextDirection::rtl : ui::TextDirection::ltr,
         .child = ui::Container::create(
             {.key = key(GiftCardView::kCardKey),
              .decoration = face(look, 24),
              .clipBehavior = ui::Clip::antiAlias,
              .child = ui::Stack::create(
                  {.children = {decor(p.design, false),
                                ui::Padding::create(
                                    {.padding = ui::EdgeInsets::symmetric({.horizontal = 20, .vertical = 22}),
                                     .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                  .crossAxisAlignment = ui::CrossAxisAlignment::center,
                                                                  .children = std::move(lines)})})}})})});
  }

 private:
  // No direction is set here, unlike on the full card. The end corner that holds the number
  // therefore follows the surrounding interface, whatever the gift's language is.
  ui::WidgetPtr thumb(ui::BuildContext& context, const GiftDesignLook& look) {
    const GiftCardViewProps& p = widget().props;
    return ui::AspectRatio::create(
        {.aspectRatio = 1,
         .child = ui::Container::create(
             {.key = key(GiftCardView::kThumbKey),
              .decoration = face(look, 12),
              .clipBehavior = ui::Clip::antiAlias,
              .child = ui::Stack::create(
                  {.alignment = ui::Alignment::center,
                   .children = {decor(p.design, true),
                                assetImage(context, GiftCardView::kLogoAsset,
                                           {.width = 34, .height = 34, .color = kWhite.withOpacity(0.95)}),
                                ui::PositionedDirectional::create(
                                    {.end = 4,
                                     .bottom = 4,
                                     .child = ui::Container::create(
                                         {.padding = ui::EdgeInsets::symmetric({.horizontal = 5, .vertical = 1}),
                                          .decoration = ui::BoxDecoration{.color = ui::Color(0x47000000),
                                                                          .borderRadius = ui::BorderRadius::circular(8)},
                                          .child = line(std::to_string(p.months), 11, ui::FontWeight::w700)})})}})})});
  }

  // The logo figure moves while the card asks for it, unless animations are switched off.
  void followAnimate() {
    // Without a media query above the card nothing is known to forbid movement, so animate alone
    // decides.
    const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context());
    const bool moving = widget().props.animate && !(media != nullptr && media->disableAnimations);
    // The controller is touched only when its state differs from the wanted one. This method runs
    // on each update, and an unconditional repeat would start the running cycle anew every time.
    if (moving && !_swim->isAnimating()) {
      _swim->repeat().ignore();
    } else if (!moving && _swim->isAnimating()) {
      _swim->stop();
    }
  }

  // The old texts are replaced even when loading gives null, so after a change of language the
  // card never keeps showing the previous one.
  void loadTexts() {
    _texts = GiftCardStrings::load(ui::ImageServices::of(context()).assetBundle(), widget().props.lang);
  }

  // Null while the language's file cannot be read. The shared ownership keeps the texts alive here
  // even if the cache is emptied.
  std::shared_ptr<const json::Json> _texts;
  // One cycle of the logo figure's movement.
  std::shared_ptr<ui::AnimationController> _swim;
};

}  // namespace

// The looks are static, so the returned reference stays valid and callers may hold it without a
// copy. Names are compared exactly: "Winter" with a capital gets the default look.
const GiftDesignLook& giftDesignLook(const std::string& design) {
  static const GiftDesignLook kParty{ui::Color(0xFF4B2A8C), ui::Color(0xFFC2407F), ui::Color(0xFFF29A4A), GiftIcons::celebration};
  static const GiftDesignLook kWinter{ui::Color(0xFF0D2F5C), ui::Color(0xFF1F6FB0), ui::Color(0xFF7FC8EE), GiftIcons::snowflake};
  static const GiftDesignLook kHeart{ui::Color(0xFF4A1240), ui::Color(0xFFB0305F), ui::Color(0xFFF07A92), GiftIcons::heart};
  static const GiftDesignLook kJelly{ui::Color(0xFF13245A), ui::Color(0xFF3B4FC4), ui::Color(0xFF8B6BE8), GiftIcons::sparkles};
  if (design == "party") return kParty;
  if (design == "winter") return kWinter;
  if (design == "heart") return kHeart;
  return kJelly;
}

std::shared_ptr<ui::StateBase> GiftCardView::createState() const { return std::make_shared<GiftCardViewState>(); }

}  // namespace korvel::app
