#include "app/desktop/session.h"

#include <filesystem>

#include "app/shared/scene_location.h"
#include "flow/game_types.h"

namespace desktop {

bool Session::read(const Options& o, std::ostream& err) {
  game::registerGameTypes();
  if (o.input) {
    const platform::Vec2 screen(static_cast<float>(o.width), static_cast<float>(o.height));
    shared::ParsedScript parsed = shared::loadInputScript(*o.input, screen);
    if (!parsed.errors.empty()) {
      for (const auto& e : parsed.errors) err << "insect-desktop: " << e << "\n";
      return false;
    }
    script_ = std::move(parsed.script);
  }
  try {
    scene_ = platform::loadSceneFile(o.scene ? *o.scene : shared::defaultScenePath());
  } catch (const platform::SceneError& e) {
    for (const auto& p : e.problems()) err << "error: " << p << "\n";
    return false;
  }
  if (script_) {
    const auto bad = shared::checkCallsAgainstScene(*script_, *scene_);
    for (const auto& e : bad) err << "insect-desktop: " << e << "\n";
    if (!bad.empty()) return false;
  }
  return true;
}

bool Session::start(platform::WorldOptions worldOptions,
                    const std::function<void(platform::World&)>& prepare, std::string* error) {
  world_ = std::make_unique<platform::World>(std::move(worldOptions));
  if (prepare) prepare(*world_);
  presentation_.attach(*world_);
  // Nothing reads the events back; keeping them would grow without end over a long game.
  world_->recorder().setKeeping(false);
  world_->load(scene_);
  if (script_) player_.emplace(*script_, *world_);
  return renderer_.init(assetsFolder(), error);
}

void Session::step() {
  if (player_) player_->beforeStep();
  world_->step();
  presentation_.afterStep();
}

void Session::draw(int width, int height, bool muted) {
  presentation_.fill(feedback_);
  feedback_.muted = muted;
  renderer_.draw(*world_, width, height, &feedback_);
}

std::string assetsFolder() {
  return std::filesystem::path(shared::defaultScenePath()).parent_path().string();
}

platform::WorldOptions worldOptions(const Options& o, platform::Vec2 screen, std::ostream& err) {
  platform::WorldOptions w;
  w.seed = o.seed;
  w.screenSize = screen;
  w.warn = [&err](const std::string& message) { err << "warning: " << message << "\n"; };
  return w;
}

}  // namespace desktop
