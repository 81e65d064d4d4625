#pragma once

// A write of the recorder's own preferences that must have reached the disk:
//
//   Future<bool> w = prefs->setString(key, value);
//   co_await checkedPreferenceWrite(prefs, w);   // throws when the store did not keep it
//
// A write the store reports as not saved fails with StateError("Analytics preference not
// saved"). On any failure the preferences are reloaded from disk first, so the values in
// memory are what is stored, and the error goes on to the caller.

#include <memory>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class Preferences;

toolkit::async::Task<> checkedPreferenceWrite(std::shared_ptr<Preferences> prefs, toolkit::async::Future<bool> write);

}  // namespace korvel::app
