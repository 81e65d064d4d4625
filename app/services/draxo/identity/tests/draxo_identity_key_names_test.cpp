// Where each owner's Draxo key is stored.

#include "app/services/draxo/identity/draxo_identity_key_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/crypto/sha256.h"

namespace korvel::app {
namespace {

// Sixty-four lower-case hexadecimal digits, the accepted form; the refusal test below departs from
// it in length, case or alphabet.
const std::string kScope(64, 'a');

// Rebuilds the hashed form by hand: the first 32 of the 64 SHA-256 digits follow a prefix ending
// in "v2h.". Nothing is trimmed here, so callers pass the owner as it looks after trimming.
std::string hashedName(const std::string& owner) {
  return "korvel.draxo.device.ed25519.v2h." + crypto::sha256Hex(crypto::asBytes(owner)).substr(0, 32);
}

struct NameCase {
  const char* what;
  std::string owner;
  // Without a value the case expects an account name, with one a company name.
  std::optional<std::string> scope;
  std::string name;
};

// The 64 and 65 character owners pin the length limit: the first stands in the name as it is, the
// second is hashed. A space or a dot inside also leads to the hash.
TEST(DraxoIdentityKeyNamesTest, NamesFollowTheOwnerAndScope) {
  const NameCase cases[] = {
      {"plain account", "12345", std::nullopt, "korvel.draxo.device.ed25519.v2.12345"},
      {"letters, digits, _ and -", "Ab_9-x", std::nullopt, "korvel.draxo.device.ed25519.v2.Ab_9-x"},
      {"trimmed first", " 12345\t", std::nullopt, "korvel.draxo.device.ed25519.v2.12345"},
      {"64 characters", std::string(64, 'z'), std::nullopt, "korvel.draxo.device.ed25519.v2." + std::string(64, 'z')},
      {"space inside", "a b", std::nullopt, hashedName("a b")},
      {"65 characters", std::string(65, 'z'), std::nullopt, hashedName(std::string(65, 'z'))},
      {"a dot", "a.b", std::nullopt, hashedName("a.b")},
      {"hashed from the trimmed owner", " a b ", std::nullopt, hashedName("a b")},
      {"company scope", "12345", kScope, "korvel.draxo.corporate.ed25519.v1.12345." + kScope},
      {"company scope keeps the owner as given", " a b", kScope, "korvel.draxo.corporate.ed25519.v1. a b." + kScope},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(draxoIdentityKeyName(c.owner, c.scope), c.name) << c.what;
  }
}

TEST(DraxoIdentityKeyNamesTest, OwnersOutsideThePatternNeverShareAName) {
  const std::string a = draxoIdentityKeyName("first owner", std::nullopt);
  const std::string b = draxoIdentityKeyName("second owner", std::nullopt);
  EXPECT_NE(a, b);
  EXPECT_NE(a, kDraxoLegacyKeyName);
  // No owner inside the pattern can produce the hashed form: "v2h." is no prefix of "v2.".
  EXPECT_FALSE(a.starts_with(kDraxoAccountKeyPrefix));
}

// The last scope has the right length, so only its "g", which is no hexadecimal digit, can get it
// refused.
TEST(DraxoIdentityKeyNamesTest, RefusesACompanyScopeOfAnyOtherForm) {
  for (const std::string& scope : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'), std::string(),
                                  std::string(63, 'a') + "g"}) {
    try {
      draxoIdentityKeyName("12345", scope);
      // ADD_FAILURE does not throw or return, so the remaining scopes are still tried.
      ADD_FAILURE() << "accepted \"" << scope << "\"";
    } catch (const DraxoIdentityFormatException& e) {
      EXPECT_EQ(e.message(), "Invalid corporate identity scope");
    }
  }
}

}  // namespace
}  // namespace korvel::app
