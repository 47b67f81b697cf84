#include "platform/recorder.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool Recorder::Listener::hears(std::string_view name) const noexcept {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

void Recorder::addSink(Sink sink, std::vector<std::string> names) {
  listeners_.push_back({std::move(sink), std::move(names)});
}

void Recorder::setDetail(Detail detail, bool on) noexcept {
  if (on) {
    details_ |= static_cast<unsigned>(detail);
  } else {
    details_ &= ~static_cast<unsigned>(detail);
  }
}

bool Recorder::wants(std::string_view name) const noexcept {
  if (keeping_) return true;
  for (const auto& l : listeners_) {
    if (l.hears(name)) return true;
  }
  return false;
}

void Recorder::record(std::string_view name, std::string_view object) {
  if (wants(name)) deliver(name, object, nlohmann::json::object());
}

void Recorder::record(std::string_view name, std::string_view object, nlohmann::json data) {
  if (wants(name)) deliver(name, object, std::move(data));
}

void Recorder::deliver(std::string_view name, std::string_view object, nlohmann::json data) {
  Event e{time_, frame_, std::string(name), std::string(object), std::move(data)};
  // A listener may add listeners: they hear from the next event on. Indexed, so that the loop
  // never reads a vector that has moved.
  const std::size_t count = listeners_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (listeners_[i].hears(e.name)) listeners_[i].sink(e);
  }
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
