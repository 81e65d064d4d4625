// korvel_draxo_sign: writes a signed Draxo profile envelope for a profile JSON file, signed
// with the test key whose 32-byte seed the key file holds (64 hexadecimal digits or standard
// base64). With --routing the plan file's text travels in the envelope and its digest goes
// into the profile's "routing_sha256". --trust-roots-out writes the trust roots text that
// verifies the envelope. The envelope goes to --out, or to standard output.
//
//   korvel_draxo_sign --profile profile.json --key seed.txt [--key-id draxo-test-1]
//                     [--routing plan.json] [--out envelope.json] [--trust-roots-out roots.json]

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "native/draxo/core/profile/profile.h"
#include "native/draxo/core/split/plan.h"
#include "testing/draxo_signing/sign_command.h"

namespace {

using namespace korvel;
using namespace korvel::testing::draxo_signing;

constexpr const char* kUsage =
    "usage: korvel_draxo_sign --profile FILE --key FILE [--key-id ID] [--routing FILE] [--out FILE] "
    "[--trust-roots-out FILE]\n";

int fail(const std::string& message) {
  std::cerr << "korvel_draxo_sign: " << message << "\n";
  return 1;
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc || name.rfind("--", 0) != 0) {
      std::cerr << kUsage;
      return 2;
    }
    options[name.substr(2)] = argv[i + 1];
  }
  for (const auto& [name, value] : options) {
    if (name != "profile" && name != "key" && name != "key-id" && name != "routing" && name != "out" &&
        name != "trust-roots-out") {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (!options.count("profile") || !options.count("key")) {
    std::cerr << kUsage;
    return 2;
  }

  auto keyText = readBoundedFile(options["key"], kMaxKeyFileBytes);
  if (!keyText) return fail(keyText.error().message());
  auto seed = readSeedText(*keyText);
  if (!seed) return fail(seed.error().message());
  const std::string keyId = options.count("key-id") ? options["key-id"] : std::string(kDefaultSigningKeyId);
  auto root = TestTrustRoot::fromSeed(keyId, *seed);
  if (!root) return fail(root.error().message());

  auto profile = readBoundedFile(options["profile"], core::draxo::kMaxProfilePayloadBytes);
  if (!profile) return fail(profile.error().message());
  std::string routing;
  if (options.count("routing")) {
    auto text = readBoundedFile(options["routing"], core::split::kMaxPlanTextBytes);
    if (!text) return fail(text.error().message());
    routing = std::move(*text);
  }
  auto envelope = envelopeForProfileText(*root, *profile, routing);
  if (!envelope) return fail(envelope.error().message());

  if (options.count("trust-roots-out") && !writeText(options["trust-roots-out"], root->trustRootsText() + "\n")) {
    return fail("cannot write " + options["trust-roots-out"]);
  }
  if (options.count("out")) {
    if (!writeText(options["out"], *envelope + "\n")) return fail("cannot write " + options["out"]);
  } else {
    std::cout << *envelope << "\n";
  }
  return 0;
}
