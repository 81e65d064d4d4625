/*
 * Passes the envelope through verify and prints the profile as JSON only on success; a failure
 * returns before marshalJSON.
 */
#include "native/draxo/start/inspect_profile.h"

#include "native/draxo/start/profile_verify.h"

namespace korvel::core::start {

runtime::Result<std::string> InspectProfile(std::string_view envelope, std::string_view roots, time::WallTime now) {
  auto profile = verify(envelope, roots, now);
  if (!profile) return profile.error();
  return (*profile)->marshalJSON();
}

}  // namespace korvel::core::start
