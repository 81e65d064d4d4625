#pragma once

// RenderEditable: the box an EditableText draws into. It shows its text through a
// TextPainter, the selection behind it and the caret. One line (maxLines 1) scrolls sideways
// so the caret stays in view; more lines wrap at the box's width, the box is minLines to
// maxLines lines tall and the text scrolls up and down so the caret stays in view. It knows
// display offsets only (for obscured text, offsets into the bullets); the
// EditableText maps them to the real text.
//
// The line is laid out in its paragraph direction and aligned in the whole box (start: the
// right edge in right-to-left text), so an empty right-to-left field has its caret at the
// right; mixed-direction text is ordered by the bidirectional algorithm.
//
//   auto box = std::make_shared<RenderEditable>(EditableDisplay{.text = span, .selection = {0, 3}});
//   box->paintedText();                   // what was laid out ("•••" for a secret)
//   box->positionForLocal({12, 8});       // display offset under a point
//   box->visualNeighbour(3, CaretStep::left);   // the offset one step left on screen

#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"
#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/rendering/text/caret_movement.h"
#include "platform/toolkit/ui/services/text_editing_value.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct EditableDisplay {
  // The shown text (bullets when obscured, the composing part underlined).
  TextSpan text;
  // In display offsets.
  TextSelection selection;
  bool showCaret = false;
  Color cursorColor{0xFF1F6FEB};
  Color selectionColor{0x661F6FEB};
  double cursorWidth = 2;
  bool obscured = false;
  bool focused = false;
  bool readOnly = false;
  TextDirection textDirection = TextDirection::ltr;
  TextAlign textAlign = TextAlign::start;
  // The box's height in lines; maxLines 1 is one unwrapped line.
  int minLines = 1;
  int maxLines = 1;
  friend bool operator==(const EditableDisplay&, const EditableDisplay&) = default;
};

class RenderEditable final : public RenderBox {
 public:
  explicit RenderEditable(EditableDisplay display = {});
  ~RenderEditable() override;

  const EditableDisplay& display() const { return _display; }
  void setDisplay(EditableDisplay display);

  // The text as laid out and painted.
  std::string paintedText() const { return _painter.layoutText(); }
  // The display offset nearest to a point in the box's coordinates.
  int positionForLocal(Offset local) const;
  // The caret's rectangle in the box's coordinates (at the selection's extent).
  Rect caretRect() const;
  // The caret's rectangle before a display offset, in the box's coordinates.
  Rect caretRectAt(int offset) const;
  // The display offset one step left or right of `offset` on screen.
  int visualNeighbour(int offset, CaretStep step) const;
  // The display offset on the line above or below the one holding `offset`, nearest to the
  // caret's horizontal place: the text's start above the first line, its end below the last.
  int verticalNeighbour(int offset, bool down) const;

  bool hitTestSelf(Offset) override { return true; }
  void paint(PaintingContext& context, Offset offset) override;
  void describeSemanticsConfiguration(SemanticsConfiguration& config) const override;

 protected:
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  void performLayout() override;

 private:
  // Lays the text out for a box `boxWidth` wide (the text's own width when unbounded).
  void layoutText(double boxWidth) const;
  void layoutText() const { layoutText(_boxWidth); }
  Rect caretInText(int offset) const;
  bool multiline() const { return _display.maxLines > 1; }

  EditableDisplay _display;
  mutable TextPainter _painter;
  // How far the text is scrolled left (one line) or up (more lines) to keep the caret visible.
  double _scroll = 0;
  double _scrollUp = 0;
  // The width the text was last laid out for (0 before the first layout).
  double _boxWidth = 0;
};

// Where the EditableText finds the box it built (set when the box is made).
struct RenderEditableSlot {
  std::weak_ptr<RenderEditable> box;
};

struct EditableRenderProps {
  KeyRef key;
  EditableDisplay display;
  std::shared_ptr<RenderEditableSlot> slot;
};

class EditableRender final : public PropsWidget<EditableRender, LeafRenderObjectWidget, EditableRenderProps> {
 public:
  using PropsWidget::PropsWidget;
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
