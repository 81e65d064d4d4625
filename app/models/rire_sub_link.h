#pragma once

// RireSubLink: the subscription link through which the outside proxy client app Rire uses a
// paid service, with the devices that have fetched it and their limit. Read leniently from
// the "data" object of the link answer: texts trimmed (absent ones empty, numbers as their
// text), "rire_deeplink" made from "rire_url" when absent, whole numbers from numbers or
// their text, flags true only for the literal true.
//
//   RireSubLink link = RireSubLink::fromJson(data);
//   show(link.rireUrl(), link.rireDeeplink());   // "rire://add/" + the URL without a deep link
//   link.hwidUsed() == link.devices().size();    // unless the answer counts them itself

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

// One device that fetched the link.
struct RireSubLinkDevice {
  // "id" (also "hwid"): the id the device is removed by.
  std::string id;
  std::string name;
  std::string platform;
  std::string lastSeenAt;

  static RireSubLinkDevice fromJson(const json::Json& object);
  friend bool operator==(const RireSubLinkDevice&, const RireSubLinkDevice&) = default;
};

class RireSubLink {
 public:
  static constexpr const char* kDeeplinkPrefix = "rire://add/";

  // Never fails; a value that is not an object reads as an empty link.
  static RireSubLink fromJson(const json::Json& data);

  const std::string& rireUrl() const { return _rireUrl; }
  const std::string& rireDeeplink() const { return _rireDeeplink; }
  const std::string& token() const { return _token; }
  std::int64_t tokenVersion() const { return _tokenVersion; }
  std::int64_t hwidLimit() const { return _hwidLimit; }
  std::int64_t hwidUsed() const { return _hwidUsed; }
  const std::vector<RireSubLinkDevice>& devices() const { return _devices; }
  const std::string& routesSummary() const { return _routesSummary; }
  const std::string& serviceId() const { return _serviceId; }
  const std::string& subUrl() const { return _subUrl; }
  bool multiRouteX2() const { return _multiRouteX2; }
  bool canUpgradeX2() const { return _canUpgradeX2; }

  friend bool operator==(const RireSubLink&, const RireSubLink&) = default;

 private:
  std::string _rireUrl;
  std::string _rireDeeplink;
  std::string _token;
  std::int64_t _tokenVersion = 1;
  std::int64_t _hwidLimit = 0;
  std::int64_t _hwidUsed = 0;
  std::vector<RireSubLinkDevice> _devices;
  std::string _routesSummary;
  std::string _serviceId;
  std::string _subUrl;
  bool _multiRouteX2 = false;
  bool _canUpgradeX2 = false;
};

}  // namespace korvel::app
