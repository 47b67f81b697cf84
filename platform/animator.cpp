#include "platform/animator.h"

#include <string_view>

#include "platform/world.h"

namespace platform {

namespace {
// Clip time is summed frame by frame; this keeps an event at 0.5 s from slipping a frame late.
constexpr double kClipTimeSlack = 1e-6;
// Room made up front: parameters, and clips pending at once.
constexpr std::size_t kParameters = 8;
constexpr std::size_t kPendingClips = 8;

template <class Value>
Value* find(std::vector<std::pair<std::string, Value>>& list, std::string_view name) {
  for (auto& [key, value] : list) {
    if (key == name) return &value;
  }
  return nullptr;
}
template <class Value>
const Value* find(const std::vector<std::pair<std::string, Value>>& list, std::string_view name) {
  for (const auto& [key, value] : list) {
    if (key == name) return &value;
  }
  return nullptr;
}
}  // namespace

Animator::Animator() {
  bools_.reserve(kParameters);
  triggers_.reserve(kParameters);
  pending_.reserve(kPendingClips);
  due_.reserve(kPendingClips);
}

void AnimationEvent::describeFields(StructBuilder<AnimationEvent>& b) {
  b.field("trigger", &AnimationEvent::trigger);
  b.field("time", &AnimationEvent::time).atLeast(0.0f);
  b.field("call", &AnimationEvent::call);
}

void Animator::setBool(const std::string& name, bool value) {
  if (bool* b = find(bools_, name)) {
    *b = value;
  } else {
    bools_.emplace_back(name, value);
  }
  world().recorder().record("anim.bool", gameObject().id(), [&] {
    return nlohmann::json{{"name", name}, {"value", value}};
  });
}

bool Animator::getBool(const std::string& name) const {
  const bool* b = find(bools_, name);
  return b != nullptr && *b;
}

void Animator::setTrigger(const std::string& name) {
  if (int* n = find(triggers_, name)) {
    ++*n;
  } else {
    triggers_.emplace_back(name, 1);
  }
  world().recorder().record("anim.trigger", gameObject().id(), [&] {
    return nlohmann::json{{"name", name}};
  });
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].trigger == name) pending_.push_back({i, 0.0, world().frame()});
  }
}

int Animator::triggerCount(const std::string& name) const {
  const int* n = find(triggers_, name);
  return n == nullptr ? 0 : *n;
}

void Animator::setSpeed(float speed) {
  speed_ = speed;
  world().recorder().record("anim.speed", gameObject().id(), [&] {
    return nlohmann::json{{"speed", speed}};
  });
}

void Animator::update() {
  if (pending_.empty()) return;
  const double step = world().deltaTime() * static_cast<double>(speed_);
  const std::uint64_t frame = world().frame();
  due_.clear();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Pending p = pending_[i];
    // A clip set going this frame starts playing next frame.
    if (p.startFrame < frame) p.clipTime += step;
    const bool reached = p.startFrame < frame &&
                         p.clipTime >= static_cast<double>(events[p.event].time) - kClipTimeSlack;
    if (reached) {
      due_.push_back(p.event);
    } else {
      pending_[kept++] = p;
    }
  }
  pending_.resize(kept);
  // The calls run after the bookkeeping, since a call may set a trigger on this animator.
  for (std::size_t event : due_) events[event].call.invoke();
}

void Animator::onDisable() {
  pending_.clear();
}

}  // namespace platform
