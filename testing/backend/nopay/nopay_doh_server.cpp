/*
 * Answers DNS lookups over HTTPS in JSON, from a table of TXT records that a test can change while
 * the server runs. The listener hands each request to one handler, which copies the records and
 * fault switches under the mutex and builds its reply from that copy. Faults rank above data: an
 * HTTP failure wins over a scripted DNS status, which wins over the stored records. Lookups on a
 * served path are logged before any of this, so refused ones can be read back too.
 */
#include "testing/backend/nopay/nopay_doh_server.h"

#include <algorithm>
#include <thread>

#include "lib/json/json.h"
#include "lib/text/ascii_case.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

constexpr int kTxtType = 16;
constexpr std::size_t kMaxNameBytes = 253;

// Lower case, without the final dot.
std::string normalised(std::string name) {
  // At most one dot comes off, so "Door.Test." and "door.test" both become "door.test". Storing
  // and looking up must both go through here, or a lookup misses its record.
  if (!name.empty() && name.back() == '.') name.pop_back();
  return text::asciiLower(name);
}

// One TXT record's strings as the JSON resolvers write "data": each quoted, quotes and
// backslashes inside escaped, separated by one blank.
std::string txtData(const std::vector<std::string>& strings) {
  std::string out;
  for (const std::string& s : strings) {
    // A finished string leaves at least its two quotes in out, so the blank is added even after an
    // empty first string.
    if (!out.empty()) out += ' ';
    out += '"';
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

NopayHttpReply jsonReply(int status, const json::Json& body) {
  return {status, {{"Content-Type", "application/dns-json"}}, compactJson(body)};
}

}  // namespace

NopayDohServer::NopayDohServer(Settings settings) : _settings(std::move(settings)) {
  NopayHttpsListener::Settings listen;
  listen.bindAddress = _settings.bindAddress;
  listen.port = _settings.port;
  listen.certificate = _settings.certificate;
  listen.maxBodyBytes = 4096;
  // Created last, since requests can arrive once it listens and the handler reads the members set
  // up before it.
  _listener = std::make_unique<NopayHttpsListener>(std::move(listen),
                                                   [this](const NopayHttpExchange& in) { return answer(in); });
}

void NopayDohServer::setTxt(const std::string& name, std::vector<std::vector<std::string>> records) {
  std::lock_guard lock(_mutex);
  if (records.empty()) {
    // Erasing keeps empty lists out of the table, so the handler can take an empty result to mean
    // an unknown name.
    _records.erase(normalised(name));
  } else {
    _records[normalised(name)] = std::move(records);
  }
}

std::string NopayDohServer::doorTxt(const std::vector<std::string>& hosts) {
  std::string out;
  for (const std::string& host : hosts) {
    if (!out.empty()) out += ", ";
    out += host;
  }
  return out;
}

void NopayDohServer::failWith(int httpStatus) {
  std::lock_guard lock(_mutex);
  _failStatus = httpStatus;
}

void NopayDohServer::answerStatus(int dnsStatus) {
  std::lock_guard lock(_mutex);
  _dnsStatus = dnsStatus;
}

void NopayDohServer::setDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(_mutex);
  _delay = delay;
}

std::vector<std::string> NopayDohServer::queries() const {
  std::lock_guard lock(_mutex);
  return _queries;
}

NopayHttpReply NopayDohServer::answer(const NopayHttpExchange& in) {
  if (std::find(_settings.paths.begin(), _settings.paths.end(), in.path) == _settings.paths.end()) {
    return {404, {{"Content-Type", "text/plain"}}, "not found"};
  }
  const std::string name = in.queryValue("name");
  const std::string type = in.queryValue("type");
  std::chrono::milliseconds delay{0};
  int failStatus = 0;
  int dnsStatus = -1;
  std::vector<std::vector<std::string>> records;
  {
    // The lock ends before the sleep, so a delayed answer holds up neither the setters nor other
    // lookups. A switch changed during the delay affects later lookups, not this one.
    std::lock_guard lock(_mutex);
    _queries.push_back(in.path + "?name=" + name + "&type=" + type);
    delay = _delay;
    failStatus = _failStatus;
    dnsStatus = _dnsStatus;
    if (auto it = _records.find(normalised(name)); it != _records.end()) records = it->second;
  }
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  // Decided before the method and name checks, so even a malformed lookup gets the scripted
  // failure.
  if (failStatus != 0) return {failStatus, {{"Content-Type", "text/plain"}}, "resolver unavailable"};
  if (in.method != "GET") return {405, {{"Content-Type", "text/plain"}}, "method not allowed"};
  // The limit counts the name as sent: 253 bytes plus a final dot make 254 and are refused.
  if (name.empty() || name.size() > kMaxNameBytes) {
    return jsonReply(400, json::Json{{"error", "a name of at most 253 bytes is required"}});
  }
  const std::string question = normalised(name) + ".";
  json::Json body = {{"Status", 0},   {"TC", false}, {"RD", true}, {"RA", true},
                     {"AD", false},   {"CD", false},
                     {"Question", json::Json::array({json::Json{{"name", question}, {"type", kTxtType}}})}};
  if (dnsStatus >= 0) {
    body["Status"] = dnsStatus;
    return jsonReply(200, body);
  }
  // Checked before the type: an unknown name gives status 3 whatever type is asked, while a known
  // name asked for another type gives status 0 without an answer.
  if (records.empty()) {
    body["Status"] = 3;
    return jsonReply(200, body);
  }
  const bool txt = text::equalsIgnoringAsciiCase(type, "TXT") || type == std::to_string(kTxtType);
  if (!txt) return jsonReply(200, body);
  json::Json answers = json::Json::array();
  for (const auto& record : records) {
    answers.push_back(json::Json{{"name", question}, {"type", kTxtType}, {"TTL", 300}, {"data", txtData(record)}});
  }
  body["Answer"] = std::move(answers);
  return jsonReply(200, body);
}

}  // namespace korvel::testing::backend
