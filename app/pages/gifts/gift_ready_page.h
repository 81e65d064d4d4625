#pragma once

// Implemented in ready/gift_ready_page.cpp (see gifts_page.h for why this folder holds only
// declarations).
//
// GiftReadyPage (route "Gift Ready Page", key "gift-ready-page"): one gift the user bought. A
// paid gift is handed over here: its card, its code ("gift-code", copied by "gift-code-copy"),
// the share grid ("gift-share-<channel>": messengers, e-mail, link, code, QR code, more), the
// e-mail delivery ("gift-delivery-line" with "gift-delivery-schedule" or
// "gift-delivery-cancel") and, where the gift allows it, a refund request ("gift-refund"). An
// unpaid gift offers to pay ("gift-pay", back to the purchase page resuming it) or to be
// deleted ("gift-delete"); any other gift shows its status. The page closes with true after a
// deletion. Short messages appear as a toast ("gift-toast") for three seconds.
//
//   MyNavigator::pushToRight<bool>(context, GiftReadyPage::kRouteName,
//                                  GiftReadyPage::create({.gift = gift, .justPaid = true}));

#include <string>

#include "app/features/gifts/records/gift_models.h"
#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct GiftReadyPageProps {
  toolkit::ui::KeyRef key;
  Gift gift;
  // Opened by the purchase right after the payment, the gift came back paid.
  bool justPaid = false;
};

class GiftReadyPage final
    : public toolkit::ui::PropsWidget<GiftReadyPage, toolkit::ui::StatefulWidget, GiftReadyPageProps> {
 public:
  static constexpr const char* kRouteName = "Gift Ready Page";
  static constexpr double kWideLayout = 900;
  static constexpr const char* kPageKey = "gift-ready-page";
  static constexpr const char* kToastKey = "gift-toast";
  static constexpr const char* kPayKey = "gift-pay";
  static constexpr const char* kDeleteKey = "gift-delete";
  static constexpr const char* kRefundKey = "gift-refund";
  static constexpr const char* kRefundConfirmKey = "gift-refund-confirm";
  static constexpr const char* kDeliveryLineKey = "gift-delivery-line";
  static constexpr const char* kDeliveryCancelKey = "gift-delivery-cancel";
  static constexpr const char* kDeliveryScheduleKey = "gift-delivery-schedule";
  static constexpr const char* kCodeKey = "gift-code";
  static constexpr const char* kCodeCopyKey = "gift-code-copy";
  static constexpr const char* kQrKey = "gift-qr";
  static std::string shareKey(std::string_view wire) { return "gift-share-" + std::string(wire); }

  // How long a toast stays.
  static time::Duration toastFor;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
