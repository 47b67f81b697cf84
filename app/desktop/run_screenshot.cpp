// A screenshot run: the game on a fixed 1/60 s step, every frame drawn into an off-screen
// framebuffer of the --screen size, the last one saved as a PNG. Time never comes from a clock,
// so the same options give the same picture.
#include <memory>

#include "app/desktop/png_file.h"
#include "app/desktop/run.h"
#include "app/desktop/session.h"
#include "app/desktop/window.h"
#include "platform/int_store.h"
#include "render/gl.h"
#include "render/offscreen_target.h"

namespace desktop {

int runScreenshot(const Options& o, std::ostream& out, std::ostream& err) {
  Session session;
  if (!session.read(o, err)) return kExitRefused;
  if (!displayNamed()) {
    err << "insect-desktop: a screenshot needs a display for its GL context, and none is named "
           "(DISPLAY and WAYLAND_DISPLAY are unset); run it under xvfb-run\n";
    return kExitFailed;
  }
  std::string error;
  Window window;
  // The picture is drawn off screen; the window only carries the context.
  if (!window.open(WindowRequest{64, 64, false, "Insect Runner screenshot"}, &error)) {
    err << "insect-desktop: " << error << "\n";
    return kExitFailed;
  }
  render::OffscreenTarget target;
  if (!target.create(o.width, o.height, &error)) {
    err << "insect-desktop: " << error << "\n";
    return kExitFailed;
  }
  platform::WorldOptions w = worldOptions(
      o, platform::Vec2(static_cast<float>(o.width), static_cast<float>(o.height)), err);
  if (o.settings) w.store = std::make_shared<platform::FileIntStore>(*o.settings);
  // The picture shows the mute control as the settings have it.
  const bool muted = w.store && w.store->read(kMutedKey).value_or(0) != 0;
  if (!session.start(std::move(w), {}, &error)) {
    err << "insect-desktop: " << error << "\n";
    return kExitFailed;
  }
  for (int frame = 0; frame < *o.frames; ++frame) {
    // No clock here: the feedback moves on by the game's step, and nothing is held.
    session.step();
    session.presentation().advance(session.world().deltaTime());
    target.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    session.draw(o.width, o.height, muted);
  }
  if (!writePng(*o.screenshot, o.width, o.height, target.readRgb(), &error)) {
    err << "insect-desktop: " << error << "\n";
    return kExitFailed;
  }
  out << "wrote " << *o.screenshot << ": " << o.width << "x" << o.height << " after " << *o.frames
      << " frames (" << session.world().time() << " s of game time)\n";
  return kExitOk;
}

}  // namespace desktop
