#include "platform/toolkit/ui/rendering/scroll/viewport_offset.h"

namespace korvel::toolkit::ui {
namespace {

class FixedViewportOffset final : public ViewportOffset {
 public:
  explicit FixedViewportOffset(double pixels) : _pixels(pixels) {}
  double pixels() const override { return _pixels; }
  bool applyViewportDimension(double) override { return true; }
  bool applyContentDimensions(double, double) override { return true; }

 private:
  double _pixels;
};

}  // namespace

std::shared_ptr<ViewportOffset> ViewportOffset::fixed(double pixels) {
  return std::make_shared<FixedViewportOffset>(pixels);
}

}  // namespace korvel::toolkit::ui
