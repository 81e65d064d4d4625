#include "app/services/account/device_secret.h"

#include <array>
#include <cstdint>

#include "lib/crypto/base64.h"
#include "lib/crypto/random_source.h"

namespace korvel::app {

std::string newDeviceSecret() {
  std::array<std::uint8_t, 32> bytes{};
  crypto::fillRandom(crypto::MutableByteView(bytes.data(), bytes.size()));
  return crypto::base64Encode(crypto::ByteView(bytes.data(), bytes.size()), crypto::Base64Alphabet::Url,
                              crypto::Base64Padding::Without);
}

}  // namespace korvel::app
