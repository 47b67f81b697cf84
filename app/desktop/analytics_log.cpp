/*
 * Turns each analytics call into one JSON object and appends it as a line to a log file, which
 * open() must have opened before write() can record anything.
 */
#include "app/desktop/analytics_log.h"

#include <nlohmann/json.hpp>

namespace desktop {

std::string analyticsLine(const platform::Analytics::Call& call, std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  nlohmann::ordered_json line = {{"time", stamp}, {"event", call.name}};
  if (call.name == "game_finished") {
    line["completed"] = call.completed;
    line["score"] = call.score;
  } else {
    // A call without a level gets an explicit null, so the key is still present.
    line["level"] = call.level ? nlohmann::ordered_json(*call.level) : nlohmann::ordered_json();
  }
  return line.dump();
}

bool AnalyticsLog::open(const std::string& path, std::string* error) {
  path_ = path;
  out_.open(path, std::ios::app);
  if (!out_ && error != nullptr) *error = "the analytics log " + path + " cannot be opened";
  return static_cast<bool>(out_);
}

void AnalyticsLog::write(const platform::Analytics::Call& call) {
  // After a failed open or an earlier write error, calls are dropped silently.
  if (!out_) return;
  out_ << analyticsLine(call, std::time(nullptr)) << '\n';
  out_.flush();
}

}  // namespace desktop
