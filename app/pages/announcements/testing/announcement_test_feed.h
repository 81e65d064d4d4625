#pragma once

// The announcements feed as the tests' fake backend serves it: an announcement in its feed
// form, the backend's answers (a health check, a success with its data) and the paths of the
// requests the app sent.
//
//   fake->setHandler([&](const http::FakeRequest&) { return apiSuccess({{"unread", 0}}); });
//   json::Json item = announcementJson({.id = 7, .title = "News", .ctaUrl = "korvelvpn://buy"});
//   EXPECT_EQ(postedPaths(*fake), std::vector<std::string>{"/api/announcements/7/read"});

#include <optional>
#include <string>
#include <vector>

#include "app/models/announcement.h"
#include "lib/json/json.h"
#include "lib/text/url.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::announcement_testing {

namespace http = toolkit::http;

// An announcement as the feed lists it. Only the id and the title are always written, and
// "read_at" (null while unread); a field left empty is left out, as the backend leaves it.
struct FeedAnnouncement {
  int id = 0;
  std::string title;
  std::string body;
  std::string publishedAt;
  std::string slug;
  std::string kind;
  std::optional<bool> popup;
  std::string ctaLabel;
  std::string ctaUrl;
  std::optional<std::string> readAt;
};

inline json::Json announcementJson(const FeedAnnouncement& a) {
  json::Json item = {{"id", a.id}};
  const auto put = [&item](const char* name, const std::string& value) {
    if (!value.empty()) item[name] = value;
  };
  put("slug", a.slug);
  put("kind", a.kind);
  if (a.popup) item["popup"] = *a.popup;
  item["title"] = a.title;
  put("body", a.body);
  put("published_at", a.publishedAt);
  put("cta_label", a.ctaLabel);
  put("cta_url", a.ctaUrl);
  item["read_at"] = a.readAt ? json::Json(*a.readAt) : json::Json(nullptr);
  return item;
}

// The announcement the app reads from a feed item (which must be a valid one).
inline Announcement announcementOf(const json::Json& item) { return *Announcement::fromJson(item); }

// The path of a URL the app asked for ("" for one that does not parse).
inline std::string pathOf(const std::string& url) {
  const std::optional<text::Url> parsed = text::Url::parse(url);
  return parsed ? parsed->path() : std::string();
}

// The paths of the POST requests the fake received, in order.
inline std::vector<std::string> postedPaths(const http::FakeHttpAdapter& fake) {
  std::vector<std::string> out;
  for (const http::FakeRequest& r : fake.requests()) {
    if (r.method == "POST") out.push_back(pathOf(r.url));
  }
  return out;
}

// The backend's answer to its health check, and a success carrying `data`.
inline http::FakeReply apiHealthy() { return http::FakeReply::json(200, {{"status", "success"}}); }
inline http::FakeReply apiSuccess(const json::Json& data) {
  return http::FakeReply::json(200, {{"status", "success"}, {"data", data}});
}

}  // namespace korvel::app::announcement_testing
