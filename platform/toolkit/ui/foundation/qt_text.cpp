#include "platform/toolkit/ui/foundation/qt_text.h"

#include "lib/text/utf16.h"

namespace korvel::toolkit::ui {

QString qStringFromUtf8(std::string_view utf8) {
  const std::u16string units = text::utf16FromUtf8Lossy(utf8);
  return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

std::string utf8FromQString(const QString& text) {
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  return text::utf8FromUtf16Lossy(std::u16string_view(units, std::size_t(text.size())));
}

}  // namespace korvel::toolkit::ui
