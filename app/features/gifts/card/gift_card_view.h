#pragma once

// GiftCardView (key "gift-card"): a gift subscription drawn as a greeting card in the gift's own
// language: the design's diagonal gradient with its decoration marks behind the contents, a
// badge with the design's icon and "gift_card_badge", the product's logo on a glow of the
// design's last colour (with `animate` it bobs and rocks, one cycle every kSwimCycle, and stands
// still while the platform switches animations off), the term line ("gift-card-term"), the product name, to
// whom ("gift_card_for", "gift-card-for"), the message, from whom ("gift_card_from") and a note
// on the gift's state ("gift_card_preview_note", else "gift_card_unpaid_note", else
// "gift_card_paid_note"). The card's texts come from the card language's translation file
// (GiftCardStrings); a text that file lacks, or every text while it cannot be read, is the
// interface's own, and the term line then is the bare number. Arabic and Urdu cards run right
// to left. The names and the message are trimmed; an empty one is left out.
//
// The thumbnail form ("gift-card-thumb") is a square of the gradient with fewer, smaller
// decoration marks, the logo and the number of months in its bottom end corner, and no other
// text.
//
//   GiftCardView::create({.months = 3, .lang = "de", .design = "winter", .recipientName = "Leo", .animate = true})
//   GiftCardView::create({.months = 12, .design = gift.design, .thumbnail = true})

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct GiftCardViewProps {
  toolkit::ui::KeyRef key;
  std::int64_t months = 1;
  std::string lang = "en";
  // "party", "winter", "heart"; anything else draws the default design ("jelly").
  std::string design = "jelly";
  std::string recipientName;
  std::string message;
  std::string senderName;
  // The logo figure moves (not while the platform switches animations off).
  bool animate = false;
  bool thumbnail = false;
  // A gift not bought yet.
  bool preview = false;
  // A gift not paid (or cancelled).
  bool unpaid = false;
};

// The look of a design: its three gradient colours (top left to bottom right) and its icon.
struct GiftDesignLook {
  toolkit::ui::Color from;
  toolkit::ui::Color middle;
  toolkit::ui::Color to;
  toolkit::ui::IconData icon;
};
const GiftDesignLook& giftDesignLook(const std::string& design);

class GiftCardView final : public toolkit::ui::PropsWidget<GiftCardView, toolkit::ui::StatefulWidget, GiftCardViewProps> {
 public:
  static constexpr const char* kCardKey = "gift-card";
  static constexpr const char* kThumbKey = "gift-card-thumb";
  static constexpr const char* kTermKey = "gift-card-term";
  static constexpr const char* kForKey = "gift-card-for";
  static constexpr const char* kLogoAsset = "assets/images/logos/korvel_logo.png";
  // One cycle of the logo figure's movement.
  static constexpr std::chrono::milliseconds kSwimCycle{4200};

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
