#pragma once

// Sharing: hands text or files to the system's share sheet.
//
//   sharing->shareText({.text = link, .subject = "KorvelVPN"})   // Future<ShareResult>

#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

struct ShareRequest {
  std::string text;
  std::string subject;
  std::vector<std::string> files;
  friend bool operator==(const ShareRequest&, const ShareRequest&) = default;
};

enum class ShareResult { shared, dismissed, unavailable };

class Sharing {
 public:
  virtual ~Sharing() = default;

  virtual toolkit::async::Future<ShareResult> share(ShareRequest request) = 0;
};

}  // namespace korvel::plugins
