/*
 * Changes a frame's draw data by its feedback and keeps no state of its own. The camera part
 * rewrites the draw list's view and then the right and up axes taken from it. The hit part scales
 * a drawn thing about the punch centre and brightens its colour. Neither applyHitFeedback tests
 * which object it is given; underHitObject answers that separately, by climbing the parents.
 */
#include "render/feedback_scene.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/game_object.h"

namespace render {

void applyCameraFeedback(const FeedbackFrame& feedback, DrawList& list) {
  if (!list.hasCamera) return;
  platform::Mat4 view = list.view;
  if (feedback.lookWeight > 0.0f) {
    // In view space the camera is the origin, so the length is the distance, and near zero there
    // is no direction to turn to.
    const glm::vec3 target = glm::vec3(view * glm::vec4(feedback.lookAt, 1.0f));
    const float length = glm::length(target);
    if (length > 1e-3f) {
      // The cause is brought into the upper part of the picture, above the result card.
      const float focal = std::max(std::abs(list.projection[1][1]), 1e-3f);
      // This direction projects to kCauseScreenHeight: with projection[1][1] at 2 it is (0, 0.3,
      // 1) before normalising.
      const glm::vec3 forward = glm::normalize(glm::vec3(0.0f, kCauseScreenHeight / focal, 1.0f));
      const glm::vec3 to = target / length;
      const float angle = std::acos(std::clamp(glm::dot(to, forward), -1.0f, 1.0f));
      const float maxTurn = glm::radians(kMaxTurnDegrees);
      // The cap comes before the weight: 60 degrees off at weight 0.5 turns by 20, not 30.
      const float turn = std::min(angle, maxTurn) * std::clamp(feedback.lookWeight, 0.0f, 1.0f);
      const glm::vec3 axis = glm::cross(to, forward);
      if (glm::length(axis) > 1e-5f && turn > 0.0f) {
        view = glm::mat4_cast(glm::angleAxis(turn, glm::normalize(axis))) * view;
      }
    }
  }
  if (feedback.shake != platform::Vec2(0.0f)) {
    // Multiplied on the left, the shake moves along the turned view's own axes.
    view = glm::translate(platform::Mat4(1.0f),
                          glm::vec3(-feedback.shake.x, -feedback.shake.y, 0.0f)) *
           view;
  }
  list.view = view;
  // Camera-facing sprites and particles follow the turned view.
  const glm::mat3 rotation = glm::transpose(glm::mat3(view));
  list.cameraRight = rotation[0];
  list.cameraUp = rotation[1];
}

bool underHitObject(const FeedbackFrame& feedback, const platform::GameObject& object) {
  if (feedback.hitObject == nullptr) return false;
  for (const platform::GameObject* o = &object; o != nullptr; o = o->parent()) {
    if (o == feedback.hitObject) return true;
  }
  return false;
}

namespace {

platform::Mat4 punchAbout(const FeedbackFrame& feedback) {
  const glm::vec3 c = feedback.punchCentre;
  return glm::translate(platform::Mat4(1.0f), c) *
         glm::scale(platform::Mat4(1.0f), glm::vec3(feedback.punch)) *
         glm::translate(platform::Mat4(1.0f), -c);
}

}  // namespace

void applyHitFeedback(const FeedbackFrame& feedback, platform::Mat4& world, glm::vec4& tint) {
  world = punchAbout(feedback) * world;
  const float f = std::clamp(feedback.flash, 0.0f, 1.0f);
  // A full flash triples the colour, 0.5 becoming 1.5, and leaves w alone.
  tint = glm::vec4(glm::vec3(tint) * (1.0f + 2.0f * f), tint.w);
}

void applyHitFeedback(const FeedbackFrame& feedback, MeshInstance& instance) {
  instance.model = punchAbout(feedback) * instance.model;
  const float f = std::clamp(feedback.flash, 0.0f, 1.0f);
  instance.color =
      glm::vec4(glm::mix(glm::vec3(instance.color), glm::vec3(1.0f), f), instance.color.w);
}

}  // namespace render
