#include "app/features/nopay/api/client/nopay_client_info.h"

#include <limits>

#include "app/features/nopay/models/json/nopay_text.h"
#include "lib/text/number_text.h"

namespace korvel::app {

NopayClientInfo NopayClientInfo::make(std::string version, std::string install, std::string lang,
                                      std::string_view osVersion) {
  NopayClientInfo info;
  info.version = std::move(version);
  info.install = std::move(install);
  info.lang = lang.empty() ? "en" : std::move(lang);
  info.osVersion = nopayClipBytes(osVersion, 32);
  return info;
}

std::int64_t NopayClientInfo::parseBuild(std::string_view version) {
  const std::size_t plus = version.find('+');
  if (plus == std::string_view::npos) return 0;
  const std::optional<std::uint64_t> build = text::wholeNumber(version.substr(plus + 1));
  if (!build || *build > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
  return static_cast<std::int64_t>(*build);
}

}  // namespace korvel::app
