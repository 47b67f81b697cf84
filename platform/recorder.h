// The recorder: everything the player could see or feel, and everything that leaves the game,
// passes through here as an event. Tests read the events; the simulator writes them as a trace;
// the front ends listen to the ones they give feedback for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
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

// Kinds of events that are recorded only when asked for, so that a run that does not ask writes
// the same trace as before they existed. Each kind is one bit.
enum class Detail : unsigned {
  Motion = 1u << 0,    // "motion": positions of moving objects, sampled every few frames
  Collider = 1u << 1,  // "collider.enabled"
  Invoke = 1u << 2,    // "invoke", "invoke.run": delayed calls by name
  State = 1u << 3,     // "state": the game's own state (startplay, the current stop)
};

class Recorder {
 public:
  using Sink = std::function<void(const Event&)>;

  void setClock(double time, std::uint64_t frame) noexcept {
    time_ = time;
    frame_ = frame;
  }
  // Events are kept in memory (for tests) only while keeping is on.
  void setKeeping(bool keep) noexcept { keeping_ = keep; }
  // A listener of every event, or (with names) of those events only. An event nobody keeps or
  // listens to costs no payload: it is never built.
  void addSink(Sink sink, std::vector<std::string> names = {});

  // Turns a kind of detail event on or off (all are off at first).
  void setDetail(Detail detail, bool on) noexcept;
  [[nodiscard]] bool detail(Detail detail) const noexcept {
    return (details_ & static_cast<unsigned>(detail)) != 0;
  }

  // Whether an event of this name would reach anyone.
  [[nodiscard]] bool wants(std::string_view name) const noexcept;

  void record(std::string_view name, std::string_view object);
  void record(std::string_view name, std::string_view object, nlohmann::json data);
  // `build` makes the payload; it is called only when someone keeps or listens.
  template <class Build>
  requires std::is_invocable_r_v<nlohmann::json, Build&>
  void record(std::string_view name, std::string_view object, Build&& build) {
    if (wants(name)) deliver(name, object, build());
  }

  [[nodiscard]] const std::vector<Event>& events() const noexcept { return events_; }
  void clear() { events_.clear(); }

  // Events with this name (and, if given, this object), in order.
  [[nodiscard]] std::vector<Event> named(std::string_view name, std::string_view object = {}) const;
  [[nodiscard]] std::size_t count(std::string_view name, std::string_view object = {}) const;

 private:
  struct Listener {
    Sink sink;
    std::vector<std::string> names;  // empty: every event
    [[nodiscard]] bool hears(std::string_view name) const noexcept;
  };
  void deliver(std::string_view name, std::string_view object, nlohmann::json data);

  double time_ = 0.0;
  std::uint64_t frame_ = 0;
  bool keeping_ = true;
  unsigned details_ = 0;
  std::vector<Event> events_;
  std::vector<Listener> listeners_;
};

// One JSON line of the trace for an event.
std::string traceLine(const Event& event);

}  // namespace platform
