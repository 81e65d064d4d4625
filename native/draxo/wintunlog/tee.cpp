#include "native/draxo/wintunlog/tee.h"

#include "lib/text/trim.h"
#include "lib/text/utf8.h"

#include <string_view>
#include <utility>

namespace korvel::core::wintunlog {

Tee::Tee(std::shared_ptr<Writer> next) : _next(std::move(next)) {}

WriteResult Tee::Write(std::span<const std::byte> bytes) {
  {
    std::lock_guard lock(_mu);
    if (_recording) {
      const std::string_view text = text::trim(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      if (!text.empty()) {
        _lines.emplace_back(text);
        while (_lines.size() > maxLines) _lines.pop_front();
      }
    }
  }
  if (!_next) return {bytes.size(), {}};
  return _next->Write(bytes);
}

WriteResult Tee::WriteWithTimestamp(std::span<const std::byte> bytes, std::uint64_t timestamp) {
  (void)timestamp;
  return Write(bytes);
}

Tee::Captured Tee::Capture(const std::function<runtime::Error()>& action) {
  {
    std::lock_guard lock(_mu);
    _recording = true;
    _lines.clear();
  }
  runtime::Error error = action ? action() : runtime::Error();
  std::vector<std::string> taken;
  {
    std::lock_guard lock(_mu);
    _recording = false;
    taken.assign(std::make_move_iterator(_lines.begin()), std::make_move_iterator(_lines.end()));
    _lines.clear();
  }
  return {summarize(taken), std::move(error)};
}

std::string summarize(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "; ";
    joined += lines[i];
  }
  std::string text = text::validUtf8(joined);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (text.size() <= MaxBytes) return text;
  std::size_t from = text.size() - MaxBytes;
  while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return text.substr(from);
}

}  // namespace korvel::core::wintunlog
