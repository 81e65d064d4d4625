#pragma once

// RenderAligningShiftedBox: a shifted box that places its child by an alignment (directional
// alignments resolved against the text direction); base of RenderPositionedBox and the
// fractionally sized box.

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderAligningShiftedBox : public RenderShiftedBox {
 public:
  RenderAligningShiftedBox(AlignmentGeometry alignment, TextDirection textDirection);

  const AlignmentGeometry& alignment() const { return _alignment; }
  void setAlignment(const AlignmentGeometry& alignment);
  TextDirection textDirection() const { return _textDirection; }
  void setTextDirection(TextDirection direction);
  Alignment resolvedAlignment() const { return _alignment.resolve(_textDirection); }

 protected:
  // Places the laid-out child inside size() by the alignment.
  void alignChild();
  std::string debugDescribeProperties() const override;

 private:
  AlignmentGeometry _alignment;
  TextDirection _textDirection;
};

}  // namespace korvel::toolkit::ui
