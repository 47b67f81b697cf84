// The front end's feedback drawn over the scene by the user-interface pass: "Yum!" pop texts and
// insect specks at eaten zones, the level's progress bar, the win view's confetti, the lose
// view's cause line and the mute control. Everything is worked out from the frame's feedback and
// the time, so nothing is kept between frames.
#pragma once

#include "platform/world.h"
#include "render/feedback_frame.h"
#include "render/font_atlas.h"
#include "render/ui_batch.h"

namespace render {

struct OverlayContext {
  platform::Vec2 framebuffer{1.0f};
  platform::Vec2 axisScale{1.0f};  // reference pixels to framebuffer pixels, per axis
  float sizeScale = 1.0f;          // the same for sizes
};

// Pop texts and specks, anchored in the world through the main camera.
void drawWorldPops(UiBatch& batch, const FontAtlas& font, const OverlayContext& c,
                   platform::World& world, const FeedbackFrame& feedback);
void drawProgressBar(UiBatch& batch, const OverlayContext& c, float progress);
void drawConfetti(UiBatch& batch, const OverlayContext& c, float age);
void drawMuteControl(UiBatch& batch, const FontAtlas& font, const OverlayContext& c, bool muted);

// Whether a point in framebuffer pixels falls on the mute control.
[[nodiscard]] bool onMuteControl(platform::Vec2 point, platform::Vec2 framebuffer);

inline constexpr float kConfettiSeconds = 4.0f;

// A result view's look: a light wash of its colour (darkened) over the whole screen, and a card
// centred at (x, y) with these half sizes, in reference pixels, holding the title and control.
inline constexpr float kResultWashShade = 0.4f;
inline constexpr float kResultWashOpacity = 0.28f;
inline constexpr float kResultCard[4] = {540.0f, 1010.0f, 440.0f, 430.0f};

}  // namespace render
