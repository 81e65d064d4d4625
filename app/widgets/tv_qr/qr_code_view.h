#pragma once

// QrCodeView: a QR code of a text, drawn as dark squares on a white square of the given side
// with the standard quiet zone of four modules around the symbol. Without a symbol (the
// encoder gave none) the white square stays empty.
//
//   QrCodeView::create({.data = link.verifyUrl, .size = 188})

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct QrCodeViewProps {
  toolkit::ui::KeyRef key;
  std::string data;
  double size = 188;
  // Read out by assistive technology in place of the picture.
  std::string semanticLabel;
};

class QrCodeView final : public toolkit::ui::PropsWidget<QrCodeView, toolkit::ui::StatelessWidget, QrCodeViewProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
