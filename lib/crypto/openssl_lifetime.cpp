#include "lib/crypto/openssl_lifetime.h"

#include <openssl/crypto.h>

namespace korvel::crypto {

void keepOpenSslUntilProcessEnd() {
  static const bool kept = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  (void)kept;
}

namespace {

// As the library is loaded: before any code of the program reaches libcrypto.
const bool kKeptAtLoad = (keepOpenSslUntilProcessEnd(), true);

}  // namespace

}  // namespace korvel::crypto
