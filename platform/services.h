// The small services of the engine layer that the game reaches through its world: random
// numbers, pointer input, quality settings, haptics and the analytics calls. Each one records
// what it does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace platform {

class Recorder;

// One seeded generator for the whole game, so that a run with a seed repeats exactly. The
// reduction to a range is our own, so every platform draws the same numbers.
class Random {
 public:
  explicit Random(std::uint64_t seed) { reseed(seed); }
  void reseed(std::uint64_t seed) noexcept;
  // A whole number from `low` (included) to `high` (excluded); `low` when the range is empty.
  [[nodiscard]] int range(int low, int high) noexcept;
  [[nodiscard]] std::uint64_t next() noexcept;
  // A float in [0, 1).
  [[nodiscard]] float unit() noexcept;

 private:
  std::uint64_t state_[4] = {};
};

// The pointer as the front end saw it this frame. Positions are pixels from the top left.
class Input {
 public:
  // Front ends (and tests) report a lift of the finger or of the primary button.
  void pushRelease(Vec2 position) noexcept {
    pendingRelease_ = true;
    pendingPosition_ = position;
    position_ = position;
  }
  void movePointer(Vec2 position) noexcept { position_ = position; }

  [[nodiscard]] bool releasedThisFrame() const noexcept { return released_; }
  [[nodiscard]] Vec2 position() const noexcept { return position_; }
  // User-interface controls that took this frame's release mark it used; it stays a release.
  void markTakenByControl() noexcept { takenByControl_ = true; }
  [[nodiscard]] bool takenByControl() const noexcept { return takenByControl_; }

  void beginFrame() noexcept {
    released_ = pendingRelease_;
    if (released_) position_ = pendingPosition_;
    pendingRelease_ = false;
    takenByControl_ = false;
  }
  void endFrame() noexcept { released_ = false; }

 private:
  bool pendingRelease_ = false;
  Vec2 pendingPosition_{0.0f};
  bool released_ = false;
  bool takenByControl_ = false;
  Vec2 position_{0.0f};
};

// Rendering quality: an index into the project's quality levels (0 the lowest) and the maximum
// level of detail (levels below it are not used).
class Quality {
 public:
  static constexpr int kLevelCount = 3;
  explicit Quality(Recorder& recorder) : recorder_(&recorder) {}
  void setLevel(int level, bool applyExpensiveChanges);
  void setMaximumLod(int lod);
  [[nodiscard]] int level() const noexcept { return level_; }
  [[nodiscard]] int maximumLod() const noexcept { return maximumLod_; }

 private:
  Recorder* recorder_;
  int level_ = kLevelCount - 1;
  int maximumLod_ = 0;
};

enum class HapticKind { HeavyImpact = 6, RigidImpact = 7 };

class Haptics {
 public:
  using Sink = std::function<void(HapticKind)>;
  explicit Haptics(Recorder& recorder) : recorder_(&recorder) {}
  // Plays a kind with the default options: no fallback vibration, no controller rumble.
  void play(HapticKind kind);
  void setSink(Sink sink) { sink_ = std::move(sink); }

 private:
  Recorder* recorder_;
  Sink sink_;
};

// The publisher's analytics calls. Front ends add sinks (a file, the browser's console).
class Analytics {
 public:
  struct Call {
    std::string name;  // "game_started" or "game_finished"
    std::optional<std::string> level;
    bool completed = false;
    float score = 0.0f;
  };
  using Sink = std::function<void(const Call&)>;
  explicit Analytics(Recorder& recorder) : recorder_(&recorder) {}

  void gameStarted(std::optional<std::string> level);
  void gameFinished(bool completed, float score);
  void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }

 private:
  Recorder* recorder_;
  std::vector<Sink> sinks_;
};

}  // namespace platform
