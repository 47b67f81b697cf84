// AnalyticsLog: appends every analytics call of the game to a file as one JSON line, with the
// wall-clock time it was made:
//   {"time":"2025-01-31T18:02:11Z","event":"game_started","level":null}
//   {"time":"2025-01-31T18:02:11Z","event":"game_started","level":"0"}
//   {"time":"2025-01-31T18:02:40Z","event":"game_finished","completed":true,"score":1234.0}
// Each line is flushed as it is written, so a crash loses nothing already reported.
#pragma once

#include <ctime>
#include <fstream>
#include <string>

#include "platform/services.h"

namespace desktop {

// The JSON line for one call made at `when` (no line break).
[[nodiscard]] std::string analyticsLine(const platform::Analytics::Call& call, std::time_t when);

class AnalyticsLog {
 public:
  // Opens the file for appending; false with the reason when it cannot be.
  [[nodiscard]] bool open(const std::string& path, std::string* error);
  void write(const platform::Analytics::Call& call);

 private:
  std::ofstream out_;
  std::string path_;
};

}  // namespace desktop
