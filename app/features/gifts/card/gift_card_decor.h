#pragma once

// The gift card's decoration layer: small white marks scattered over the card's outer fifths
// (left and right), the same pattern for a design every time. "party" throws confetti in four
// colours, "winter" snowflakes, "heart" hearts, and any other design four-pointed sparkles.
// The full card carries kCardMarks, the thumbnail kThumbMarks smaller ones.
//
//   ui::CustomPaint::create({.painter = std::make_shared<const detail::DecorPainter>("winter", false)})

#include <string>
#include <utility>

#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app::detail {

class DecorPainter final : public toolkit::ui::CustomPainter {
 public:
  static constexpr int kCardMarks = 26;
  static constexpr int kThumbMarks = 10;

  DecorPainter(std::string design, bool thumbnail) : _design(std::move(design)), _thumbnail(thumbnail) {}

  const std::string& design() const { return _design; }
  bool thumbnail() const { return _thumbnail; }

  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;

 private:
  std::string _design;
  bool _thumbnail;
};

}  // namespace korvel::app::detail
