#include "app/main/backend_address.h"

#include <cstdlib>

#include "app/main/test_endpoints.h"
#include "lib/files/bounded_read.h"
#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/toolkit/http/security_context.h"

namespace korvel::app {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

BackendAddress BackendAddress::fromEnvironment() {
  BackendAddress out;
  out.address = variable(kBackendAddressVariable);
  if (const std::optional<std::string> path = testEndpointVariable(kBackendCaFileVariable)) {
    files::BoundedRead read = files::readFileBounded(*path, kBackendCaFileLimit);
    if (read.status == files::BoundedReadStatus::ok && !read.bytes.empty()) {
      out.trustedPem = std::move(read.bytes);
    } else {
      log::warning("STARTUP", std::string(kBackendCaFileVariable) + " could not be read: " + *path);
    }
  }
  return out;
}

std::vector<std::string> BackendAddress::connectTo(const std::vector<std::string>& hosts) const {
  std::vector<std::string> out;
  if (!address) return out;
  for (const std::string& host : hosts) out.push_back(host + ":443:" + *address);
  return out;
}

std::map<std::string, std::string, std::less<>> BackendAddress::fixedAddresses(
    const std::vector<std::string>& hosts) const {
  std::map<std::string, std::string, std::less<>> out;
  if (!address) return out;
  const std::optional<text::Url> url = text::Url::parse("https://" + *address);
  if (!url || url->bareHost().empty()) return out;
  for (const std::string& name : hosts) out.emplace(name, std::string(url->bareHost()));
  return out;
}

int BackendAddress::trustInDefaultContext() const {
  if (!trustedPem) return 0;
  return toolkit::http::SecurityContext::defaultContext()->addTrustedCertificatesPem(*trustedPem);
}

}  // namespace korvel::app
