#include "app/widgets/tv_qr/qr_matrix.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace korvel::app {
namespace {

QrEncoder& installedEncoder() {
  static QrEncoder encoder = encodeQrMatrixWithLibrary;
  return encoder;
}

}  // namespace

std::optional<QrMatrix> encodeQrMatrixWithLibrary(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The library reads a NUL-terminated text: one with a NUL inside would be cut short.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string copy(text);
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString(copy.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), [](QRcode* c) {
        if (c != nullptr) QRcode_free(c);
      });
  if (!code || code->width <= 0 || code->data == nullptr) return std::nullopt;
  QrMatrix matrix;
  matrix.size = code->width;
  const std::size_t count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
  matrix.modules.resize(count);
  // Bit 0 of each byte is the module's colour; the other bits say how it was placed.
  for (std::size_t i = 0; i < count; ++i) matrix.modules[i] = (code->data[i] & 1u) != 0;
  return matrix;
}

std::optional<QrMatrix> encodeQrMatrix(std::string_view text) {
  const QrEncoder& encoder = installedEncoder();
  return encoder ? encoder(text) : std::nullopt;
}

ScopedQrEncoder::ScopedQrEncoder(QrEncoder encoder) : _previous(std::move(installedEncoder())) {
  installedEncoder() = std::move(encoder);
}

ScopedQrEncoder::~ScopedQrEncoder() { installedEncoder() = std::move(_previous); }

}  // namespace korvel::app
