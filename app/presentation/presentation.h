// Presentation: the front ends' feedback. It listens to the world's recorder and, through the
// feedback table, turns what the game records into sounds, camera shake, a hit-stop, flashes,
// pop texts, bursts, result panels with the loss's cause, confetti and the level's progress.
// It only reads the world: the game never calls it, and its timing runs on the front end's clock.
//
//   presentation::Presentation p;
//   p.attach(world);                 // before the world loads its scene
//   p.setSoundOutput(&audio);        // optional
//   ... world.step(); p.afterStep(); // every game step
//   p.advance(realSeconds);          // every drawn frame, then p.fill(frame) for the renderer
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "app/presentation/feedback_table.h"
#include "platform/recorder.h"
#include "platform/ref.h"
#include "platform/world.h"
#include "render/feedback_frame.h"

namespace presentation {

// Where sounds go (an audio device, or a test's list). Mute is the output's business.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual void play(Sound sound, float pitch) = 0;
  virtual void music(bool playing) = 0;
};

enum class LoseCause { None, Hostage, Caught };

// The lose view's line for a cause.
[[nodiscard]] const char* loseCauseText(LoseCause cause) noexcept;

class Presentation {
 public:
  // Told of every sound and effect started: its name ("sound.whoosh", "shake", "pop", ...) and
  // the game frame it started in. For tests and tools; leave unset in play.
  using StartedLog = std::function<void(std::string_view effect, std::uint64_t frame)>;

  explicit Presentation(std::uint64_t seed = 0x9e3779b97f4a7c15ull);
  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;

  // Listens to this world's recorder from now on; the presentation must outlive the world's
  // recording (or the world must go first).
  void attach(platform::World& world);
  void setSoundOutput(SoundOutput* output) noexcept { sound_ = output; }
  void setStartedLog(StartedLog log) { log_ = std::move(log); }

  // One recorded event (the recorder's sink calls this).
  void onEvent(const platform::Event& event);
  // After each world step: settles what needs the whole frame (a loss's cause).
  void afterStep();
  // Real time passing for the effects (a drawn frame's interval).
  void advance(double seconds) noexcept;
  // Whether the world's presentation is held (the hit-stop): the front end skips its steps.
  [[nodiscard]] bool holding() const noexcept { return now_ < holdUntil_; }

  // What the renderer adds to this frame.
  void fill(render::FeedbackFrame& out) const;

  [[nodiscard]] LoseCause loseCause() const noexcept { return cause_; }
  [[nodiscard]] bool playing() const noexcept { return playing_; }
  // The mute control shows on the start view: while the play control is up and no result is.
  [[nodiscard]] bool muteControlShown() const noexcept;

 private:
  struct Shake {
    float strength = 0.0f;
    double start = -1.0;
    platform::Vec2 direction{1.0f, 0.0f};
  };

  [[nodiscard]] bool matches(const FeedbackRule& rule, const platform::Event& event);
  [[nodiscard]] bool hasRole(Role role, const platform::Event& event);
  void apply(const Effects& effects, const platform::Event& event);
  void started(std::string_view effect, std::uint64_t frame) const;
  void resolveHostageEffects();
  void settleLoss();
  void reset();
  [[nodiscard]] float random01() noexcept;
  [[nodiscard]] platform::Vec3 eventPosition(const platform::Event& event) const;

  platform::World* world_ = nullptr;
  SoundOutput* sound_ = nullptr;
  StartedLog log_;
  std::uint64_t random_;
  double now_ = 0.0;
  double holdUntil_ = -1.0;

  std::array<Shake, 4> shakes_{};
  std::size_t nextShake_ = 0;

  platform::Ref<platform::GameObject> hitObject_;
  double hitAt_ = -1.0;

  std::array<render::PopText, 4> pops_{};
  std::array<double, 4> popAt_{};
  std::size_t nextPop_ = 0;
  std::array<render::Burst, 6> bursts_{};
  std::array<double, 6> burstAt_{};
  std::size_t nextBurst_ = 0;

  std::array<std::uint64_t, kSoundCount> soundFrame_{};

  // What this frame has shown so far.
  std::uint64_t frame_ = 0;
  int eatenThisFrame_ = 0;
  bool hostageThisFrame_ = false;
  bool losePending_ = false;
  platform::Vec3 lastSpawn_{0.0f};
  platform::Vec3 throwOrigin_{0.0f};

  platform::Ref<platform::GameObject> playControl_;
  std::vector<platform::GameObject*> hostageEffects_;
  bool hostageEffectsKnown_ = false;

  render::ResultPanel result_ = render::ResultPanel::None;
  double resultAt_ = 0.0;
  LoseCause cause_ = LoseCause::None;
  platform::Vec3 causeAt_{0.0f};
  bool playing_ = false;
};

}  // namespace presentation
