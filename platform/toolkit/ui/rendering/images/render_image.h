#pragma once

// RenderImage: a box that paints a decoded image, fitted into itself by a BoxFit and an
// alignment, optionally through a colour filter, with an opacity, rotated about its centre
// or clipped to a rounded rectangle. Without an image (still loading) it paints nothing and
// takes the size given by width/height within the constraints.
//
//   auto logo = std::make_shared<RenderImage>(ImageSettings{.width = 48, .height = 48,
//       .fit = BoxFit::contain});
//   logo->setImage(info);                 // when the load completes
//
// Size: width and height (when set) are tight sizes within the constraints; an image's own
// logical size fills in the rest, keeping its aspect ratio where it can.

#include <optional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/painting/decoration/border_radius.h"
#include "platform/toolkit/ui/painting/images/box_fit.h"
#include "platform/toolkit/ui/painting/color_filter.h"
#include "platform/toolkit/ui/painting/images/image_info.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/rendering/layers/repaint_streak.h"

namespace korvel::toolkit::ui {

struct ImageSettings {
  std::optional<double> width;
  std::optional<double> height;
  std::optional<BoxFit> fit;
  AlignmentGeometry alignment = Alignment::center;
  std::optional<ColorFilter> colorFilter;
  double opacity = 1.0;
  // Radians, clockwise, about the box's centre.
  double rotation = 0.0;
  // Rounds the corners of the painted area (a clip of the box by these radii).
  std::optional<BorderRadiusGeometry> borderRadius;
  // Mirrored in right-to-left text (arrows that point "forward").
  bool matchTextDirection = false;
  TextDirection textDirection = TextDirection::ltr;
  FilterQuality filterQuality = FilterQuality::low;
  bool operator==(const ImageSettings&) const = default;
};

class RenderImage final : public RenderBox {
 public:
  explicit RenderImage(ImageSettings settings = {}, std::optional<ImageInfo> image = std::nullopt);

  const std::optional<ImageInfo>& image() const { return _image; }
  // Lays out again when the logical size changes, else repaints. An image whose picture
  // keeps changing between frames (turned, faded, tinted, a new frame of its own) becomes a
  // repaint boundary (repaint_streak.h).
  void setImage(std::optional<ImageInfo> image);
  const ImageSettings& settings() const { return _settings; }
  void setSettings(const ImageSettings& settings);

  void paint(PaintingContext& context, Offset offset) override;
  // A turned image reaches past its box: the square around the circle through its corners.
  Rect paintBounds() const override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  bool hitTestSelf(Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  Size sizeFor(const BoxConstraints& constraints) const;
  // Repaints for a change of the picture alone.
  void markPictureChanged();

  ImageSettings _settings;
  std::optional<ImageInfo> _image;
  RepaintStreak _streak;
};

}  // namespace korvel::toolkit::ui
