/*
 * Turns a queued OpenSSL error code into text for a failure message.
 */
#include "platform/toolkit/io/net/openssl_error.h"

#include <openssl/err.h>

#include <array>

namespace korvel::toolkit::io::net {

std::string lastOpenSslError(const char* fallback) {
  const unsigned long code = ERR_get_error();
  // Drops later entries too, so none is taken for the reason of a later failure.
  ERR_clear_error();
  if (code == 0) return fallback;
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  return text.data();
}

}  // namespace korvel::toolkit::io::net
