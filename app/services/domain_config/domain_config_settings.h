#pragma once

// Build settings: the one key that verifies the signed domain configuration. A release build
// passes its own with -DKORVEL_DOMAIN_CONFIG_KEY_ID=... and -DKORVEL_DOMAIN_CONFIG_PUBLIC_KEY=...
// (the 32-byte Ed25519 public key in standard Base64, 44 characters). The defaults are a test
// key: the local test backend's domain configuration fixture is signed with it, and no real
// document is.

#include <functional>
#include <map>
#include <string>

#ifndef KORVEL_DOMAIN_CONFIG_KEY_ID
#define KORVEL_DOMAIN_CONFIG_KEY_ID "test-key-1"
#endif
#ifndef KORVEL_DOMAIN_CONFIG_PUBLIC_KEY
#define KORVEL_DOMAIN_CONFIG_PUBLIC_KEY "vNhz43QnlwdgyzSSPYX7zTeWXKO0yyBIKVzSS3PSB1Q="
#endif

namespace korvel::app {

// Key id to the Base64 Ed25519 public key it names.
using DomainConfigKeys = std::map<std::string, std::string, std::less<>>;

inline DomainConfigKeys builtInDomainConfigKeys() {
  return {{KORVEL_DOMAIN_CONFIG_KEY_ID, KORVEL_DOMAIN_CONFIG_PUBLIC_KEY}};
}

}  // namespace korvel::app
