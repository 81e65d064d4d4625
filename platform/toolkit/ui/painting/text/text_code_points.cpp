#include "platform/toolkit/ui/painting/text/text_code_points.h"

#include <QString>

namespace korvel::toolkit::ui {

std::vector<std::string> splitCodePoints(std::string_view utf8) {
  // QString decodes malformed input to U+FFFD, so every piece is valid UTF-8 again.
  const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  std::vector<std::string> pieces;
  pieces.reserve(std::size_t(text.size()));
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype units =
        (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    pieces.push_back(text.mid(i, units).toStdString());
    i += units;
  }
  return pieces;
}

std::size_t utf16Length(std::string_view utf8) {
  return std::size_t(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).size());
}

}  // namespace korvel::toolkit::ui
