// Dopathmmanager: endless 5-second laps through the raised path points, and the freeze.
#include "runner/dopathmmanager.h"

#include "flow/vocabulary.h"
#include "platform/game_object.h"
#include "platform/tweens.h"
#include "platform/world.h"

namespace game {

namespace {
// Laps run a hair above the path points, so a walker never sinks into the surface it crawls on.
constexpr float kLift = 0.0003f;
constexpr double kLapSeconds = 5.0;
constexpr int kCurveResolution = 10;
}  // namespace

void Dopathmmanager::start() {
  lapPoints_.reserve(path.size());
  invoke(delayed::kAntwalk, static_cast<double>(delaying) + 1.0);
}

void Dopathmmanager::update() {
  if (!killed || path.empty()) return;
  if (platform::Transform* first = path.front().get()) transform().setPosition(first->position());
}

void Dopathmmanager::antwalk() {
  killed = false;
  // The points are taken now, so path transforms that move shape the next lap, not this one.
  lapPoints_.clear();
  for (const auto& point : path) {
    if (platform::Transform* t = point.get()) {
      lapPoints_.push_back(t->position() + kLift * platform::kWorldUp);
    }
  }
  tarjectoir(lapPoints_);
}

void Dopathmmanager::tarjectoir(const std::vector<platform::Vec3>& pat) {
  if (pat.empty()) return;
  platform::PathOptions options;
  options.type = type;
  options.resolution = kCurveResolution;
  options.lookAhead = true;
  options.lookAheadAmount = 0.0f;
  // Tweens of a destroyed walker are dropped before they complete, but the ref keeps the
  // completion honest should that ever change.
  auto self = gameObject().getComponentRef<Dopathmmanager>();
  world().tweens().followPath(gameObject(), pat, kLapSeconds, options, platform::Ease::Linear,
                              [self] {
                                if (Dopathmmanager* walker = self.get()) walker->antwalk();
                              });
}

void Dopathmmanager::Killmove() {
  world().tweens().killAll(gameObject());
  killed = true;
}

}  // namespace game
