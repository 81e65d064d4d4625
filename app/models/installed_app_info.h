#pragma once

// InstalledAppInfo: one program installed on this computer, as the runner's
// "app.korvelvpn/installed_apps" reports it ("getLaunchableApps"): the runner's identifier of
// the program (also the key of its icon), the name shown to the user and whether it belongs
// to the system. Immutable.
//
//   InstalledAppInfo app = InstalledAppInfo::fromMap(entry);   // one map of the answer's list
//   app.label();        // the package name when the runner gave no label
//   app.toString() == "InstalledAppInfo(org.example.mail, Mail, isSystemApp: false)"

#include <string>

#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class InstalledAppInfo {
 public:
  InstalledAppInfo(std::string packageName, std::string label, bool isSystemApp = false);

  // From one entry of the runner's list: "packageName" and "label" as text (values of other
  // kinds turned into text, absent or null ones empty; an empty label is the package name),
  // "isSystemApp" true only for the boolean true. Never fails; a value that is not a map
  // reads as an empty record.
  static InstalledAppInfo fromMap(const toolkit::channels::EncodableValue& entry);

  const std::string& packageName() const { return _packageName; }
  const std::string& label() const { return _label; }
  bool isSystemApp() const { return _isSystemApp; }

  std::string toString() const;

  friend bool operator==(const InstalledAppInfo&, const InstalledAppInfo&) = default;

 private:
  std::string _packageName;
  std::string _label;
  bool _isSystemApp = false;
};

}  // namespace korvel::app
