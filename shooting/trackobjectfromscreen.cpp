// Trackobjectfromscreen: keeps the onboarding pointer, a user-interface element placed in screen
// pixels, over the screen position of one randomly chosen target.
#include "shooting/trackobjectfromscreen.h"

#include <memory>

#include "platform/game_object.h"
#include "platform/world.h"

namespace game {

void Trackobjectfromscreen::start() {
  // Taken once: the pointer keeps this camera even if another becomes the main one later.
  if (platform::Camera* main = platform::Camera::mainCamera(world())) {
    cam = platform::Ref<platform::Camera>(
        std::shared_ptr<platform::Camera>(main->gameObject().shared_from_this(), main));
  }
  rondomize();
}

void Trackobjectfromscreen::update() {
  const platform::Camera* camera = cam.get();
  if (camera == nullptr || randomnumber < 0 ||
      static_cast<std::size_t>(randomnumber) >= target.size()) {
    return;
  }
  const platform::Transform* shown = target[static_cast<std::size_t>(randomnumber)].get();
  if (shown == nullptr) return;
  transform().setPosition(camera->worldToScreen(shown->position()));
}

void Trackobjectfromscreen::rondomize() {
  randomnumber = world().random().range(0, static_cast<int>(target.size()));
}

}  // namespace game
