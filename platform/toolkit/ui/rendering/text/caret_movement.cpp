#include "platform/toolkit/ui/rendering/text/caret_movement.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include "platform/toolkit/ui/foundation/qt_text.h"
#include "platform/toolkit/ui/painting/text/text_measure_device.h"

namespace korvel::toolkit::ui {

int visualCaretStep(std::string_view utf8, int offset, TextDirection direction, CaretStep step) {
  const QString text = qStringFromUtf8(utf8);
  offset = std::clamp(offset, 0, int(text.size()));
  if (text.isEmpty()) return 0;
  // The order of runs and the grapheme boundaries do not depend on the font, so the line is
  // shaped with the default one; one unbounded line, as a single-line field shows it.
  QTextLayout layout(text, QFont(), &textMeasureDevice());
  QTextOption option;
  option.setTextDirection(isLeftToRight(direction) ? Qt::LeftToRight : Qt::RightToLeft);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCursorMoveStyle(Qt::VisualMoveStyle);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e6);
  layout.endLayout();
  return step == CaretStep::left ? layout.leftCursorPosition(offset) : layout.rightCursorPosition(offset);
}

}  // namespace korvel::toolkit::ui
