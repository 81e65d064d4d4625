#pragma once

#include "lib/time/micro_time.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::time {

// A UTC instant broken into proleptic Gregorian calendar fields. Years run through the
// whole range of MicroTime (year 0 is 1 BC, -1 is 2 BC).
struct CivilTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int microsecond = 0;  // 0..999999
};

CivilTime toCivil(MicroTime t);

// Nullopt when a field is out of its range (month 13, February 30, hour 24, second 60) or
// the instant is outside MicroTime's range: fields are never normalised into a later day.
std::optional<MicroTime> fromCivil(const CivilTime& civil);

// The texts of a date-time's fields, shared by its text forms (ISO 8601, RFC 3339):
// `value` in decimal, zero-padded on the left to `width` digits;
void appendZeroPadded(std::string& out, std::int64_t value, int width);
// what follows the year: "-MM-DDTHH:MM:SS";
void appendMonthToSecond(std::string& out, const CivilTime& civil);
// the time of day: "HH:MM:SS".
void appendTimeOfDay(std::string& out, const CivilTime& civil);

// t + delta, or nullopt on overflow of MicroTime's range.
std::optional<MicroTime> addChecked(MicroTime t, std::chrono::microseconds delta);

}  // namespace korvel::time
