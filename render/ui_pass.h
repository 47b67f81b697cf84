// UiPass: draws the user interface over the scene: the views (with their show animation), the
// level label and other labels, the controls, and the onboarding pointer at its screen position,
// with the front end's feedback over them. Text comes from a font atlas baked with stb_truetype.
#pragma once

#include <string>

#include "platform/world.h"
#include "render/feedback_frame.h"

namespace render {

class UiPass {
 public:
  UiPass();
  ~UiPass();
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  [[nodiscard]] bool init(const std::string& assetsDir, std::string* error);
  // `feedback`, when given, adds the front end's pop texts, progress bar, result panels,
  // confetti and mute control (see feedback_overlay.h).
  void draw(platform::World& world, int width, int height, const FeedbackFrame* feedback = nullptr);

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace render
