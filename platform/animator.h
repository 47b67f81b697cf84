// Animator: an animation controller's parameters (named bools and triggers) and playback speed.
// Every set is recorded. Scene-set animation events call methods by name a given time after a
// trigger is set (for example the throw animation's calls), scaled by the playback speed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/call.h"
#include "platform/component.h"

namespace platform {

struct AnimationEvent {
  std::string trigger;  // the trigger that starts the clip
  float time = 0.0f;    // seconds into the clip
  Call call;
  static void describeFields(StructBuilder<AnimationEvent>& b);
};

class Animator : public Component {
 public:
  std::vector<AnimationEvent> events;

  void setBool(const std::string& name, bool value);
  [[nodiscard]] bool getBool(const std::string& name) const;
  void setTrigger(const std::string& name);
  // How many times the trigger has been set.
  [[nodiscard]] int triggerCount(const std::string& name) const;
  void setSpeed(float speed);
  [[nodiscard]] float speed() const noexcept { return speed_; }

  void update() override;

 private:
  struct Pending {
    std::size_t event;
    float clipTime;
  };
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, int, std::less<>> triggers_;
  std::vector<Pending> pending_;
  float speed_ = 1.0f;
};

}  // namespace platform
