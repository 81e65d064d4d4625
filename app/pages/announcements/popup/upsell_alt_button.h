#pragma once

// The announcement pop-up's second button: the personal plan (or its trial) offered instead
// of the free tier, when the announcement's action link asks for that alternative with its
// "alt" query value.
//
//   if (a.hasAction() && announcementUpsellAlt(a)) children.push_back(UpsellAltButton::create({.announcement = a}));
//
// When first shown the button loads the free tier's upsell (loadFreeUpsell) and keeps it
// once it arrives while the button is still shown. Its label is the personal offer's
// (personalOfferFor with the upsell, none until it arrives, and the alternative): the plain
// personal label first, then the trial or the one with the monthly price. Outlined, the full
// width, 48 high, the label on one line scaled down to fit.
//
// A tap works out the offer again; reports the announcement clicked when it has an id (not
// 0) and marks it read; closes the pop-up (a pop the route may refuse); then opens the offer's
// purchase entry with the source "announcement_alt" on the root navigator's screen (else
// the pop-up's own, while that is still shown).

#include <optional>

#include "app/models/announcement.h"
#include "app/services/checkout/upsell_alt.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// The alternative the announcement's action link names, else none.
std::optional<UpsellAlt> announcementUpsellAlt(const Announcement& announcement);

struct UpsellAltButtonProps {
  toolkit::ui::KeyRef key;
  Announcement announcement;
};

class UpsellAltButton final
    : public toolkit::ui::PropsWidget<UpsellAltButton, toolkit::ui::StatefulWidget, UpsellAltButtonProps> {
 public:
  static constexpr const char* kKey = "announcement-alt-personal";
  static constexpr const char* kSource = "announcement_alt";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
