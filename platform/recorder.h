// The recorder: everything the player could see or feel, and everything that leaves the game,
// passes through here as an event. Tests read the events; the simulator writes them as a trace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct Event {
  double time = 0.0;
  std::uint64_t frame = 0;
  std::string name;
  std::string object;  // id of the scene object concerned, empty if none
  nlohmann::json data = nlohmann::json::object();
};

class Recorder {
 public:
  using Sink = std::function<void(const Event&)>;

  void setClock(double time, std::uint64_t frame) noexcept {
    time_ = time;
    frame_ = frame;
  }
  // Events are kept in memory (for tests) only while keeping is on; sinks always see them.
  void setKeeping(bool keep) noexcept { keeping_ = keep; }
  void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }

  void record(std::string_view name, std::string_view object,
              nlohmann::json data = nlohmann::json::object());

  [[nodiscard]] const std::vector<Event>& events() const noexcept { return events_; }
  void clear() { events_.clear(); }

  // Events with this name (and, if given, this object), in order.
  [[nodiscard]] std::vector<Event> named(std::string_view name, std::string_view object = {}) const;
  [[nodiscard]] std::size_t count(std::string_view name, std::string_view object = {}) const;

 private:
  double time_ = 0.0;
  std::uint64_t frame_ = 0;
  bool keeping_ = true;
  std::vector<Event> events_;
  std::vector<Sink> sinks_;
};

// One JSON line of the trace for an event.
std::string traceLine(const Event& event);

}  // namespace platform
