#include "app/widgets/tv_qr/qr_code_view.h"

#include <cmath>
#include <memory>
#include <optional>

#include "app/widgets/tv_qr/qr_matrix.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

// Modules of white left around the symbol so that a camera finds its edges.
constexpr int kQuietZone = 4;

class QrPainter final : public CustomPainter {
 public:
  explicit QrPainter(std::optional<QrMatrix> matrix) : _matrix(std::move(matrix)) {}

  void paint(Canvas& canvas, Size size) const override {
    canvas.drawRect(Rect::fromLTWH(0, 0, size.width, size.height), Paint{.color = Color(0xFFFFFFFF)});
    if (!_matrix || _matrix->size <= 0) return;
    const int span = _matrix->size + 2 * kQuietZone;
    const double side = std::min(size.width, size.height);
    // Whole logical pixels per module (when the side allows) keep the modules' edges sharp;
    // what is left over widens the white margin.
    const double exact = side / span;
    const double module = exact >= 1 ? std::floor(exact) : exact;
    const double origin = (side - module * span) / 2 + module * kQuietZone;
    const Paint dark{.color = Color(0xFF000000), .isAntiAlias = false};
    for (int y = 0; y < _matrix->size; ++y) {
      for (int x = 0; x < _matrix->size; ++x) {
        if (!_matrix->dark(x, y)) continue;
        canvas.drawRect(Rect::fromLTWH(origin + x * module, origin + y * module, module, module), dark);
      }
    }
  }

  bool shouldRepaint(const CustomPainter& oldDelegate) const override {
    return static_cast<const QrPainter&>(oldDelegate)._matrix != _matrix;
  }

 private:
  std::optional<QrMatrix> _matrix;
};

}  // namespace

WidgetPtr QrCodeView::build(BuildContext& context) const {
  (void)context;
  WidgetPtr picture = CustomPaint::create({.painter = std::make_shared<QrPainter>(encodeQrMatrix(props.data)),
                                           .size = Size(props.size, props.size)});
  return Semantics::create({.label = props.semanticLabel, .image = true, .child = std::move(picture)});
}

}  // namespace korvel::app
