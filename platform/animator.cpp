#include "platform/animator.h"

#include "platform/world.h"

namespace platform {

namespace {
// Clip time is summed frame by frame; this keeps an event at 0.5 s from slipping a frame late.
constexpr double kClipTimeSlack = 1e-6;
}  // namespace

void AnimationEvent::describeFields(StructBuilder<AnimationEvent>& b) {
  b.field("trigger", &AnimationEvent::trigger);
  b.field("time", &AnimationEvent::time).atLeast(0.0f);
  b.field("call", &AnimationEvent::call);
}

void Animator::setBool(const std::string& name, bool value) {
  bools_[name] = value;
  world().recorder().record("anim.bool", gameObject().id(), [&] {
    return nlohmann::json{{"name", name}, {"value", value}};
  });
}

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::setTrigger(const std::string& name) {
  ++triggers_[name];
  world().recorder().record("anim.trigger", gameObject().id(), [&] {
    return nlohmann::json{{"name", name}};
  });
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].trigger == name) pending_.push_back({i, 0.0, world().frame()});
  }
}

int Animator::triggerCount(const std::string& name) const {
  auto it = triggers_.find(name);
  return it == triggers_.end() ? 0 : it->second;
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
