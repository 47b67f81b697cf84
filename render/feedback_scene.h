// The scene side of the front end's feedback: the camera's shake and its turn towards a loss's
// cause applied to a drawn frame's view, and the enemy hit's white flash and scale punch applied
// to the parts under the hit object.
#pragma once

#include "render/draw_list.h"
#include "render/feedback_frame.h"

namespace render {

// Turns the view towards `lookAt` by `lookWeight` (at most kMaxTurnDegrees) and shakes it.
void applyCameraFeedback(const FeedbackFrame& feedback, DrawList& list);

// Whether `object` is the hit object or lies under it.
[[nodiscard]] bool underHitObject(const FeedbackFrame& feedback,
                                  const platform::GameObject& object);

// Flash and punch one drawn part of the hit object.
void applyHitFeedback(const FeedbackFrame& feedback, MeshInstance& instance);
// The same for a skinned model, whose colours are multiplied by its tint: the flash brightens it.
void applyHitFeedback(const FeedbackFrame& feedback, platform::Mat4& world, glm::vec4& tint);

inline constexpr float kMaxTurnDegrees = 40.0f;
// Where the turned camera puts the cause: this far up from the centre, in clip-space units.
inline constexpr float kCauseScreenHeight = 0.6f;

}  // namespace render
