#pragma once

// The referral page's QR sheet: the bottom sheet the QR action opens. A grab handle, the
// invitation link as a QR code (210 square, dark modules on a white tile, key "referral-qr"),
// the referral code beneath it in large, widely spaced letters, and the hint
// "referral_qr_hint". It has no actions; it draws its own dark surface, so it is opened over
// a transparent sheet background.
//
//   showModalBottomSheet(context, {.builder = [=](BuildContext&) {
//                                    return QrSheet::create({.link = link, .code = code}); },
//                                  .backgroundColor = Color(0x00000000)});

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct QrSheetProps {
  toolkit::ui::KeyRef key;
  // Encoded as it was received.
  std::string link;
  std::string code;
};

class QrSheet final : public toolkit::ui::PropsWidget<QrSheet, toolkit::ui::StatelessWidget, QrSheetProps> {
 public:
  static constexpr const char* kKey = "referral-qr-sheet";
  static constexpr const char* kHandleKey = "referral-qr-handle";
  static constexpr double kQrSize = 210;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
