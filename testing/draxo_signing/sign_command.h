#pragma once

// What korvel_draxo_sign does, as functions the tests call: an envelope for a profile JSON
// text, a signing seed and, optionally, a routing plan text.
//
//   korvel_draxo_sign --profile profile.json --key seed.txt [--key-id ID] [--routing plan.json]
//                     [--out envelope.json] [--trust-roots-out roots.json]

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/result.h"
#include "testing/draxo_signing/test_trust_root.h"

namespace korvel::testing::draxo_signing {

inline constexpr std::string_view kDefaultSigningKeyId = "draxo-test-1";
inline constexpr std::size_t kMaxKeyFileBytes = 4096;

// The 32-byte seed of a key file: 64 hexadecimal digits or the standard base64 of 32 bytes,
// white space around it ignored. Errors: invalid argument.
runtime::Result<crypto::SecretBytes> readSeedText(std::string_view text);

// The envelope text for a profile JSON text (read by the strict rules; signed as compact
// JSON, with "routing_sha256" set to the plan's digest when `routing` is not empty, which
// must then hold a plan). Errors: invalid argument naming what is wrong.
runtime::Result<std::string> envelopeForProfileText(const TestTrustRoot& root, std::string_view profileJson,
                                                    std::string_view routing);

// A file's bytes, refused when it holds more than `maxBytes`.
runtime::Result<std::string> readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace korvel::testing::draxo_signing
