#include "platform/views.h"

#include "platform/game_object.h"
#include "platform/world.h"

namespace platform {

void View::show(bool animated) {
  animated_ = animated;
  shownAt_ = world().time();
  world().recorder().record("view.show", gameObject().id(), [&] {
    return nlohmann::json{{"animated", animated}};
  });
  gameObject().setActive(true);
}

void View::hide() {
  world().recorder().record("view.hide", gameObject().id());
  gameObject().setActive(false);
}

bool View::shown() const noexcept {
  return gameObject().activeInHierarchy();
}

void Label::setText(const std::string& value) {
  text = value;
  world().recorder().record("label.text", gameObject().id(), [&] {
    return nlohmann::json{{"text", value}};
  });
}

bool Button::contains(Vec2 p, Vec2 screen) const noexcept {
  if (rect.size() != 4) return false;
  const Vec2 s = screen / kReferenceScreen;
  return p.x >= rect[0] * s.x && p.x <= (rect[0] + rect[2]) * s.x && p.y >= rect[1] * s.y &&
         p.y <= (rect[1] + rect[3]) * s.y;
}

Vec2 Button::centre(Vec2 screen) const noexcept {
  if (rect.size() != 4) return Vec2(0.0f);
  const Vec2 s = screen / kReferenceScreen;
  return Vec2((rect[0] + rect[2] * 0.5f) * s.x, (rect[1] + rect[3] * 0.5f) * s.y);
}

void Button::press() {
  world().recorder().record("control.press", gameObject().id(), [&] {
    return nlohmann::json{{"name", name}};
  });
  // Not copied: a press may reload the scene or deactivate things, but a reload waits for the end
  // of the frame, and nothing changes a control's calls while the scene lives.
  for (std::size_t i = 0; i < onPress.size(); ++i) onPress[i].invoke();
}

void dispatchControls(World& world) {
  Input& in = world.input();
  if (!in.releasedThisFrame()) return;
  const auto& objects = world.objects();
  // The last created control is drawn on top, so it is tried first.
  for (std::size_t i = objects.size(); i-- > 0;) {
    GameObject& o = *objects[i];
    if (!o.activeInHierarchy()) continue;
    Button* b = o.getComponent<Button>();
    if (b == nullptr || !b->enabled() || !b->contains(in.position(), world.screenSize())) continue;
    in.markTakenByControl();
    b->press();
    return;
  }
}

bool pressControl(World& world, const std::string& name) {
  for (const auto& o : world.objects()) {
    if (!o->activeInHierarchy()) continue;
    Button* b = o->getComponent<Button>();
    if (b != nullptr && b->enabled() && b->name == name) {
      b->press();
      return true;
    }
  }
  return false;
}

}  // namespace platform
