#include "platform/recorder.h"

#include <cmath>

namespace platform {

void Recorder::record(std::string_view name, std::string_view object, nlohmann::json data) {
  if (!keeping_ && sinks_.empty()) return;
  Event e{time_, frame_, std::string(name), std::string(object), std::move(data)};
  for (auto& sink : sinks_) sink(e);
  if (keeping_) events_.push_back(std::move(e));
}

std::vector<Event> Recorder::named(std::string_view name, std::string_view object) const {
  std::vector<Event> out;
  for (const auto& e : events_) {
    if (e.name == name && (object.empty() || e.object == object)) out.push_back(e);
  }
  return out;
}

std::size_t Recorder::count(std::string_view name, std::string_view object) const {
  std::size_t n = 0;
  for (const auto& e : events_) {
    if (e.name == name && (object.empty() || e.object == object)) ++n;
  }
  return n;
}

std::string traceLine(const Event& event) {
  nlohmann::ordered_json line;
  // Times are printed rounded to the microsecond so that traces compare byte for byte.
  line["t"] = std::round(event.time * 1e6) / 1e6;
  line["frame"] = event.frame;
  line["event"] = event.name;
  if (!event.object.empty()) line["object"] = event.object;
  for (auto it = event.data.begin(); it != event.data.end(); ++it) line[it.key()] = it.value();
  return line.dump();
}

}  // namespace platform
