#include "platform/toolkit/ui/services/text_editing_value.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "platform/toolkit/ui/foundation/qt_text.h"

namespace korvel::toolkit::ui {

namespace {

QString qt(std::string_view utf8) { return qStringFromUtf8(utf8); }

int clampTo(int offset, int length) { return std::clamp(offset, 0, length); }

}  // namespace

int TextEditingValue::length() const { return int(qt(text).size()); }

TextEditingValue TextEditingValue::replaced(TextRange range, std::string_view replacement) const {
  QString s = qt(text);
  int n = int(s.size());
  int start = clampTo(std::min(range.start, range.end), n);
  int end = clampTo(std::max(range.start, range.end), n);
  QString inserted = qt(replacement);
  s.replace(start, end - start, inserted);
  int caret = start + int(inserted.size());
  return {.text = utf8FromQString(s), .selection = TextSelection::collapsed(caret), .composing = std::nullopt};
}

TextEditingValue TextEditingValue::clamped() const {
  int n = length();
  TextEditingValue v = *this;
  v.selection = {clampTo(selection.baseOffset, n), clampTo(selection.extentOffset, n)};
  if (v.composing) {
    TextRange c{clampTo(std::min(composing->start, composing->end), n),
                clampTo(std::max(composing->start, composing->end), n)};
    v.composing = c.isCollapsed() ? std::nullopt : std::optional<TextRange>(c);
  }
  return v;
}

int utf8IndexForUtf16(std::string_view utf8, int utf16Offset) {
  QString s = qt(utf8);
  return int(utf8FromQString(s.left(clampTo(utf16Offset, int(s.size())))).size());
}

int utf16OffsetForUtf8(std::string_view utf8, int utf8Index) {
  return int(qt(utf8.substr(0, std::size_t(clampTo(utf8Index, int(utf8.size()))))).size());
}

std::string utf16Slice(std::string_view utf8, int start, int end) {
  QString s = qt(utf8);
  int n = int(s.size());
  start = clampTo(start, n);
  end = clampTo(end, n);
  if (end <= start) return {};
  return utf8FromQString(s.mid(start, end - start));
}

int previousCharacterBoundary(std::string_view utf8, int utf16Offset) {
  QString s = qt(utf8);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  finder.setPosition(clampTo(utf16Offset, int(s.size())));
  qsizetype p = finder.toPreviousBoundary();
  return p < 0 ? 0 : int(p);
}

int nextCharacterBoundary(std::string_view utf8, int utf16Offset) {
  QString s = qt(utf8);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  finder.setPosition(clampTo(utf16Offset, int(s.size())));
  qsizetype p = finder.toNextBoundary();
  return p < 0 ? int(s.size()) : int(p);
}

int characterCount(std::string_view utf8) {
  QString s = qt(utf8);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  int count = 0;
  while (finder.toNextBoundary() >= 0) ++count;
  return count;
}

int utf16OffsetAfterCharacters(std::string_view utf8, int count) {
  QString s = qt(utf8);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  int offset = 0;
  for (int i = 0; i < count; ++i) {
    qsizetype p = finder.toNextBoundary();
    if (p < 0) break;
    offset = int(p);
  }
  return offset;
}

int charactersBefore(std::string_view utf8, int utf16Offset) {
  QString s = qt(utf8);
  const int limit = clampTo(utf16Offset, int(s.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  int count = 0;
  for (qsizetype p = finder.toNextBoundary(); p >= 0 && p <= limit; p = finder.toNextBoundary()) ++count;
  return count;
}

int codePointsBefore(std::string_view utf8, int utf16Offset) {
  QString s = qt(utf8);
  int n = clampTo(utf16Offset, int(s.size()));
  int count = 0;
  for (int i = 0; i < n; ++i) {
    // The low half of a pair was counted with its high half.
    if (!s.at(i).isLowSurrogate() || i == 0 || !s.at(i - 1).isHighSurrogate()) ++count;
  }
  return count;
}

}  // namespace korvel::toolkit::ui
