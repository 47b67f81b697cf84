// The publisher's analytics calls in the browser: each call is written to the console and
// appended to a bounded log in local storage (the newest kAnalyticsKept calls), where a
// publisher's script on the page, or a person with the developer tools, can read them.
#pragma once

#include <string>

#include "platform/services.h"

namespace web {

inline constexpr const char* kAnalyticsKey = "insectrunner.analytics";
inline constexpr int kAnalyticsKept = 200;

// One call as a JSON object: {"name", "at"} and, for a start, "level" (null for the first call
// of a load), for a finish, "completed" and "score". `at`: milliseconds since 1970.
[[nodiscard]] std::string analyticsJson(const platform::Analytics::Call& call, double at);
void logAnalytics(const platform::Analytics::Call& call);

}  // namespace web
