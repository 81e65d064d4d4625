#pragma once

// QrMatrix: the modules of one QR symbol, row by row, dark = true; and the encoder that makes
// one from a text (libqrencode, byte mode, error correction level M, smallest version).
//
//   std::optional<QrMatrix> m = encodeQrMatrix("https://example.org/link?c=ABCD");
//   if (m) for (int y = 0; y < m->size; ++y) for (int x = 0; x < m->size; ++x) m->dark(x, y);
//
// The encoder is reached through a replaceable function so that views can be tested with a
// fixed pattern; encodeQrMatrix uses the installed one, the library's by default.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace korvel::app {

struct QrMatrix {
  // Modules per side.
  int size = 0;
  // size * size entries, row-major.
  std::vector<bool> modules;

  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y) * size + x]; }
  bool operator==(const QrMatrix&) const = default;
};

using QrEncoder = std::function<std::optional<QrMatrix>(std::string_view text)>;

// libqrencode's encoding; none for an empty text or a text too long for any version.
std::optional<QrMatrix> encodeQrMatrixWithLibrary(std::string_view text);

// The installed encoder's matrix for `text`.
std::optional<QrMatrix> encodeQrMatrix(std::string_view text);

// Replaces the encoder for as long as it lives (tests); the previous one comes back after.
class ScopedQrEncoder {
 public:
  explicit ScopedQrEncoder(QrEncoder encoder);
  ~ScopedQrEncoder();
  ScopedQrEncoder(const ScopedQrEncoder&) = delete;
  ScopedQrEncoder& operator=(const ScopedQrEncoder&) = delete;

 private:
  QrEncoder _previous;
};

}  // namespace korvel::app
