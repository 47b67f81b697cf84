// Session: one game being played by the desktop front end: the scene and the input script read
// before any window opens, then the world (with its settings store and analytics sinks) and the
// renderer once a GL context is current. The window and the screenshot runs both drive one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/desktop/options.h"
#include "app/presentation/presentation.h"
#include "app/shared/input_script.h"
#include "app/shared/script_player.h"
#include "platform/world.h"
#include "render/renderer.h"

namespace desktop {

// Exit codes of the desktop front end.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // no window, no GL, a picture that cannot be written
inline constexpr int kExitRefused = 2;  // a bad command line, input script or scene

class Session {
 public:
  // Reads the scene and the input script (taps checked against the --screen size). False when
  // either is refused; every problem is then one line on `err`.
  [[nodiscard]] bool read(const Options& options, std::ostream& err);

  // Makes the world, lets `prepare` attach what must hear the load (analytics sinks), loads the
  // scene into it, then starts the renderer (needs a current GL context). False with the reason
  // when the renderer cannot start.
  [[nodiscard]] bool start(platform::WorldOptions worldOptions,
                           const std::function<void(platform::World&)>& prepare,
                           std::string* error);

  // One frame of the game: the script's due action, then the world's step.
  void step();
  // Draws the world with this frame's feedback; `muted` shows on the mute control.
  void draw(int width, int height, bool muted = false);

  [[nodiscard]] platform::World& world() noexcept { return *world_; }
  // The feedback to the game's events (sounds, shake, panels); it hears the world from the load.
  [[nodiscard]] presentation::Presentation& presentation() noexcept { return presentation_; }

 private:
  std::shared_ptr<const platform::SceneDescription> scene_;
  std::optional<shared::InputScript> script_;
  // Before the world, so that it outlives the world's recorder it listens to.
  presentation::Presentation presentation_;
  std::unique_ptr<platform::World> world_;
  std::optional<shared::ScriptPlayer> player_;
  render::Renderer renderer_;
  render::FeedbackFrame feedback_;
};

// The mute choice's key among the stored settings; the game's own counters never use it.
inline constexpr const char* kMutedKey = "Muted";

// The folder of the shipped assets (textures, font): assets/ under the current folder if the
// scene is there, else the source tree's.
[[nodiscard]] std::string assetsFolder();

// World options shared by both runs: the seed, the screen, and warnings on `err`.
[[nodiscard]] platform::WorldOptions worldOptions(const Options& options, platform::Vec2 screen,
                                                  std::ostream& err);

}  // namespace desktop
