#pragma once

// NopayTestKey: the test drive's tunnel key as the server sees it: the key id and the public
// key in OpenSSH form. It travels with every connect and switch request; the seed behind it
// stays in the Draxo identity store.

#include <ostream>
#include <string>

namespace korvel::app {

struct NopayTestKey {
  std::string keyId;
  std::string publicKey;

  friend bool operator==(const NopayTestKey&, const NopayTestKey&) = default;
  friend std::ostream& operator<<(std::ostream& out, const NopayTestKey& k) {
    return out << "NopayTestKey(" << k.keyId << ")";
  }
};

}  // namespace korvel::app
