#include "platform/toolkit/ui/widgets/text/editable_text_render.h"

#include <algorithm>
#include <cmath>

#include "lib/text/utf16.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/semantics/semantics_configuration.h"

namespace korvel::toolkit::ui {

RenderEditable::RenderEditable(EditableDisplay display) : _display(std::move(display)) {
  _painter.setText(_display.text);
  _painter.setTextDirection(_display.textDirection);
  _painter.setTextAlign(_display.textAlign);
}

RenderEditable::~RenderEditable() = default;

void RenderEditable::setDisplay(EditableDisplay display) {
  if (display == _display) return;
  bool relayout = !(display.text == _display.text) || !(display.selection == _display.selection) ||
                  display.textDirection != _display.textDirection || display.textAlign != _display.textAlign ||
                  display.minLines != _display.minLines || display.maxLines != _display.maxLines;
  _display = std::move(display);
  if (relayout) {
    _painter.setText(_display.text);
    _painter.setTextDirection(_display.textDirection);
    _painter.setTextAlign(_display.textAlign);
    markNeedsLayout();
  }
  markNeedsPaint();
}

// One line: unbounded and at least as wide as the box, so that alignment places it in the
// box. More lines: broken to the box's width less the caret's, so a caret at a line's end
// stays inside the box.
void RenderEditable::layoutText(double boxWidth) const {
  if (!multiline()) {
    _painter.layout(std::isfinite(boxWidth) ? std::max(0.0, boxWidth) : 0.0);
  } else if (std::isfinite(boxWidth)) {
    const double width = std::max(0.0, boxWidth - _display.cursorWidth);
    _painter.layout(width, width);
  } else {
    _painter.layout();
  }
}

Size RenderEditable::computeDryLayout(const BoxConstraints& constraints) const {
  if (multiline()) {
    layoutText(constraints.maxWidth);
    const double line = _painter.preferredLineHeight();
    const double fewest = line * std::max(1, _display.minLines);
    const double most = line * std::max(_display.minLines, _display.maxLines);
    const double height = std::clamp(_painter.height(), fewest, most);
    double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : _painter.width() + _display.cursorWidth;
    return constraints.constrain({width, height});
  }
  layoutText(0);
  double height = std::max(_painter.height(), _painter.preferredLineHeight());
  double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : _painter.width() + _display.cursorWidth;
  return constraints.constrain({width, height});
}

Rect RenderEditable::caretInText(int offset) const {
  TextPosition position{.offset = offset};
  Rect prototype = Rect::fromLTWH(0, 0, _display.cursorWidth, _painter.preferredLineHeight());
  Offset at = _painter.getOffsetForCaret(position, prototype);
  double height = _painter.getFullHeightForCaret(position);
  if (height <= 0) height = _painter.preferredLineHeight();
  return Rect::fromLTWH(at.dx, at.dy, _display.cursorWidth, height);
}

void RenderEditable::performLayout() {
  setSize(computeDryLayout(constraints()));
  _boxWidth = size().width;
  layoutText();
  if (multiline()) {
    // Scroll up or down just enough that the caret's line is inside the box.
    _scroll = 0;
    const double visible = size().height;
    Rect caret = caretInText(_display.selection.extentOffset);
    if (caret.bottom - _scrollUp > visible) _scrollUp = caret.bottom - visible;
    if (caret.top - _scrollUp < 0) _scrollUp = caret.top;
    const double maxScroll = std::max(0.0, std::max(_painter.height(), caret.bottom) - visible);
    _scrollUp = std::clamp(_scrollUp, 0.0, maxScroll);
    return;
  }
  // Scroll just enough that the caret is inside the box, and no further than the text.
  double visible = size().width;
  Rect caret = caretInText(_display.selection.extentOffset);
  if (caret.right - _scroll > visible) _scroll = caret.right - visible;
  if (caret.left - _scroll < 0) _scroll = caret.left;
  double maxScroll = std::max(0.0, _painter.width() + _display.cursorWidth - visible);
  _scroll = std::clamp(_scroll, 0.0, maxScroll);
}

int RenderEditable::positionForLocal(Offset local) const {
  layoutText();
  return _painter.getPositionForOffset({local.dx + _scroll, local.dy + _scrollUp}).offset;
}

Rect RenderEditable::caretRect() const { return caretRectAt(_display.selection.extentOffset); }

Rect RenderEditable::caretRectAt(int offset) const {
  layoutText();
  return caretInText(offset).shift({-_scroll, -_scrollUp});
}

int RenderEditable::visualNeighbour(int offset, CaretStep step) const {
  return visualCaretStep(_display.text.toPlainText(), offset, _display.textDirection, step);
}

int RenderEditable::verticalNeighbour(int offset, bool down) const {
  layoutText();
  const std::vector<LineMetrics> lines = _painter.computeLineMetrics();
  const Rect caret = caretInText(offset);
  const double middle = (caret.top + caret.bottom) / 2;
  std::size_t index = lines.empty() ? 0 : lines.size() - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (middle < lines[i].baseline + lines[i].descent) {
      index = i;
      break;
    }
  }
  if (!down && index == 0) return 0;
  if (down && index + 1 >= lines.size()) return int(text::utf16Length(_display.text.toPlainText()));
  const LineMetrics& target = lines[down ? index + 1 : index - 1];
  return _painter.getPositionForOffset({caret.left, target.baseline}).offset;
}

void RenderEditable::paint(PaintingContext& context, Offset offset) {
  layoutText();
  Canvas& canvas = context.canvas();
  canvas.save();
  canvas.clipRect(Rect::fromOffsetSize(offset, size()));
  Offset origin{offset.dx - _scroll, offset.dy - _scrollUp};
  if (!_display.selection.isCollapsed()) {
    Paint selection;
    selection.color = _display.selectionColor;
    for (const TextBox& box : _painter.getBoxesForSelection(_display.selection.start(), _display.selection.end())) {
      canvas.drawRect(box.rect.shift(origin), selection);
    }
  }
  _painter.paint(canvas, origin);
  if (_display.showCaret) {
    Paint caret;
    caret.color = _display.cursorColor;
    canvas.drawRect(caretInText(_display.selection.extentOffset).shift(origin), caret);
  }
  canvas.restore();
}

void RenderEditable::describeSemanticsConfiguration(SemanticsConfiguration& config) const {
  config.isSemanticBoundary = true;
  config.isTextField = true;
  config.isObscured = _display.obscured;
  config.isFocusable = true;
  config.isFocused = _display.focused;
  config.isReadOnly = _display.readOnly;
  // The shown text: bullets for a secret, so no reader gets it through semantics.
  config.value = _display.text.toPlainText();
  config.textDirection = _display.textDirection;
}

RenderObjectPtr EditableRender::createRenderObject(BuildContext&) const {
  auto box = std::make_shared<RenderEditable>(props.display);
  if (props.slot) props.slot->box = box;
  return box;
}

void EditableRender::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  auto& box = static_cast<RenderEditable&>(renderObject);
  box.setDisplay(props.display);
  if (props.slot) props.slot->box = std::static_pointer_cast<RenderEditable>(box.shared_from_this());
}

}  // namespace korvel::toolkit::ui
