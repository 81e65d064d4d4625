#include "app/services/account/device_secret.h"

#include "lib/crypto/base64.h"

namespace korvel::app {

std::string newDeviceSecret(crypto::RandomSource& random) {
  const crypto::Bytes bytes = random.bytes(kDeviceSecretBytes);
  return crypto::base64Encode(bytes, crypto::Base64Alphabet::Url, crypto::Base64Padding::Without);
}

}  // namespace korvel::app
