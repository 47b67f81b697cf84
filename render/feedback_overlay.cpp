/*
 * Draws the short-lived feedback and small controls laid over a frame: specks and pop texts tied
 * to world points, the progress bar, confetti and the mute control. No state is kept between
 * frames; each position, size and fade is worked out again from an age, an index and a seed, so
 * the same input gives the same picture. World points go through the main camera to framebuffer
 * pixels, while the rest is laid out in 1080 x 1920 reference pixels, with positions scaled by
 * axisScale and sizes by sizeScale. Shapes overlap in call order, later ones on top. The mute
 * control's drawing and its hit test both read kMuteRect.
 */
#include "render/feedback_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/camera.h"
#include "platform/views.h"

namespace render {

namespace {

constexpr int kSpecksPerBurst = 10;
constexpr int kConfettiPieces = 90;
const glm::vec4 kShadow{0.0f, 0.0f, 0.0f, 0.35f};

// A repeatable number in 0..1 from a piece's index and a salt.
float hash01(unsigned n, unsigned salt) {
  unsigned x = n * 747796405u + salt * 2891336453u + 1u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  x = (x >> 22u) ^ x;
  return static_cast<float>(x & 0xFFFFFFu) / static_cast<float>(0x1000000u);
}

// Gives framebuffer pixels for a world point, or returns false and leaves `out` untouched when the
// point is not in front of the camera or the screen has no size. Screen pixels may differ from
// framebuffer ones: a 1080-wide screen on a 540-wide framebuffer halves x.
bool project(platform::Camera& camera, const platform::World& world, const OverlayContext& c,
             platform::Vec3 point, platform::Vec2& out) {
  const platform::Vec3 s = camera.worldToScreen(point);
  const platform::Vec2 screen = world.screenSize();
  if (s.z <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return false;
  out = platform::Vec2(s.x, s.y) * (c.framebuffer / screen);
  return true;
}

// Runs from 0 at t = 0 to 1 at t = 1, overshooting to about 1.1 near t = 0.58, which gives the pop
// its bounce.
float easeOutBack(float t) {
  constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
  const float u = t - 1.0f;
  return 1.0f + c3 * u * u * u + c1 * u * u;
}

}  // namespace

void drawWorldPops(UiBatch& batch, const FontAtlas& font, const OverlayContext& c,
                   platform::World& world, const FeedbackFrame& feedback) {
  if (feedback.popCount == 0 && feedback.burstCount == 0) return;
  platform::Camera* camera = platform::Camera::mainCamera(world);
  if (camera == nullptr) return;
  batch.resetTransform();
  for (std::size_t b = 0; b < feedback.burstCount; ++b) {
    const Burst& burst = feedback.bursts[b];
    const float t = burst.age;
    const float life = 1.0f - t / FeedbackFrame::kBurstSeconds;
    for (int k = 0; k < kSpecksPerBurst; ++k) {
      // The speck's index with salts counted up from the burst's seed gives each property its own
      // number, the same every frame, so a speck keeps one smooth path instead of jittering.
      const auto n = static_cast<unsigned>(k);
      // Mostly onwards, the way the insect flew, with some spread, falling as they go.
      const platform::Vec3 spread(hash01(n, burst.seed) - 0.5f, hash01(n, burst.seed + 1u) * 0.8f,
                                  hash01(n, burst.seed + 2u) - 0.5f);
      const float speed = 2.0f + 2.5f * hash01(n, burst.seed + 3u);
      const platform::Vec3 velocity = (burst.direction + spread * 1.2f) * speed;
      const platform::Vec3 at =
          burst.position + velocity * t + platform::Vec3(0.0f, -4.9f * t * t, 0.0f);
      platform::Vec2 p;
      if (!project(*camera, world, c, at, p)) continue;
      const float r =
          (5.0f + 4.0f * hash01(n, burst.seed + 4u)) * c.sizeScale * (0.5f + 0.5f * life);
      const glm::vec4 color =
          k % 3 == 0 ? glm::vec4(0.95f, 0.85f, 0.2f, life) : glm::vec4(0.15f, 0.3f, 0.08f, life);
      batch.disc(p, r, color);
    }
  }
  for (std::size_t i = 0; i < feedback.popCount; ++i) {
    const PopText& pop = feedback.pops[i];
    const float t = pop.age / FeedbackFrame::kPopSeconds;
    platform::Vec2 p;
    if (!project(*camera, world, c, pop.position, p)) continue;
    // Pixel y grows downwards, so subtracting lifts the text, from 60 to 180 reference pixels
    // above its point over its life.
    p.y -= (60.0f + 120.0f * t) * c.sizeScale;
    // Growth takes the first quarter of the life, 0.175 s: from half size, 39, past 78 to about
    // 82, then back to 78.
    const float grow = easeOutBack(std::min(t * 4.0f, 1.0f));
    const float fade = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
    const float size = 78.0f * c.sizeScale * (0.5f + 0.5f * grow);
    batch.text(font, pop.text, p, size, glm::vec4(1.0f, 0.9f, 0.2f, fade), 0.1f * size,
               0.8f * fade);
  }
}

void drawProgressBar(UiBatch& batch, const OverlayContext& c, float progress) {
  if (progress < 0.0f) return;
  batch.resetTransform();
  const platform::Vec2 centre = platform::Vec2(540.0f, 196.0f) * c.axisScale;
  const platform::Vec2 half = platform::Vec2(280.0f, 14.0f) * c.sizeScale;
  batch.roundedBox(centre + platform::Vec2(0.0f, 3.0f * c.sizeScale), half, half.y, kShadow);
  batch.roundedBox(centre, half, half.y, glm::vec4(0.1f, 0.12f, 0.18f, 0.55f));
  const float p = std::clamp(progress, 0.0f, 1.0f);
  if (p > 0.0f) {
    // Never narrower than the bar is high, so a small value still shows as a full round dot: at p
    // = 0.02 the width is 28, not 11.2. After the inset below, half the width is then 10.08, equal
    // to the corner radius.
    const float width = std::max(2.0f * half.y, 2.0f * half.x * p);
    const platform::Vec2 fillHalf(width * 0.5f, half.y * 0.72f);
    // Shifting the centre and shortening the half width by the same inset moves only the left end;
    // the right end stays at the bar's left edge plus `width`, under the runner's dot.
    const platform::Vec2 fillCentre(centre.x - half.x + fillHalf.x + half.y * 0.28f, centre.y);
    batch.roundedBox(fillCentre, fillHalf - platform::Vec2(half.y * 0.28f, 0.0f), fillHalf.y,
                     glm::vec4(1.0f, 0.78f, 0.15f, 1.0f));
  }
  // The finish flag's post at the end of the track, and the runner's dot where it is.
  batch.disc(platform::Vec2(centre.x + half.x, centre.y), half.y * 1.1f, glm::vec4(1.0f));
  batch.disc(platform::Vec2(centre.x - half.x + 2.0f * half.x * p, centre.y), half.y * 1.25f,
             glm::vec4(0.3f, 0.75f, 0.95f, 1.0f));
}

void drawConfetti(UiBatch& batch, const OverlayContext& c, float age) {
  if (age < 0.0f || age >= kConfettiSeconds) return;
  batch.resetTransform();
  static constexpr std::array<glm::vec4, 5> kColors{{{1.0f, 0.3f, 0.35f, 1.0f},
                                                     {1.0f, 0.8f, 0.15f, 1.0f},
                                                     {0.3f, 0.8f, 1.0f, 1.0f},
                                                     {0.5f, 1.0f, 0.4f, 1.0f},
                                                     {0.9f, 0.5f, 1.0f, 1.0f}}};
  // Full strength until the last second, then the seconds left serve as the opacity.
  const float fade = age < kConfettiSeconds - 1.0f ? 1.0f : kConfettiSeconds - age;
  for (int i = 0; i < kConfettiPieces; ++i) {
    const auto n = static_cast<unsigned>(i);
    // Thrown up from the bottom corners, then drifting down with a flutter.
    const bool left = i % 2 == 0;
    const float vx = (left ? 1.0f : -1.0f) * (200.0f + 500.0f * hash01(n, 1u));
    const float vy = -(1300.0f + 700.0f * hash01(n, 2u));
    // Each piece starts up to a quarter second late, so they don't leave the corners as one clump.
    const float t = age - 0.25f * hash01(n, 3u);
    if (t < 0.0f) continue;
    // Closed form of a speed dying away at 2.2 per second: a launch speed v carries a piece at
    // most v / 2.2, so 700 sideways reaches about 318 reference pixels. The t * t term in y then
    // brings it down.
    const float drag = 1.0f - std::exp(-2.2f * t);
    float x = (left ? 0.0f : 1080.0f) + vx / 2.2f * drag;
    float y = 1920.0f + vy / 2.2f * drag + 260.0f * t * t;
    x += 30.0f * std::sin(6.0f * t + 10.0f * hash01(n, 4u));
    // Narrows the piece between full and a quarter of its width, which reads as a flat scrap
    // turning over.
    const float spin = std::abs(std::cos(7.0f * t + 6.0f * hash01(n, 5u)));
    const platform::Vec2 half = platform::Vec2(12.0f * (0.25f + 0.75f * spin), 7.0f) * c.sizeScale;
    glm::vec4 color = kColors[n % kColors.size()];
    color.w *= fade;
    batch.roundedBox(platform::Vec2(x, y) * c.axisScale, half, 2.0f * c.sizeScale, color);
  }
}

void drawMuteControl(UiBatch& batch, const FontAtlas& font, const OverlayContext& c, bool muted) {
  batch.resetTransform();
  const platform::Vec2 centre =
      platform::Vec2(kMuteRect[0] + kMuteRect[2] * 0.5f, kMuteRect[1] + kMuteRect[3] * 0.5f) *
      c.axisScale;
  const float r = 0.5f * std::min(kMuteRect[2], kMuteRect[3]) * c.sizeScale;
  const glm::vec4 face(0.08f, 0.12f, 0.22f, 1.0f);
  const glm::vec4 white(1.0f);
  batch.disc(centre + platform::Vec2(0.0f, 0.08f * r), r, kShadow, 0.12f * r);
  batch.disc(centre, r * 0.94f, face);
  // A loudspeaker: its body and its wider cone, with sound waves beside it (arcs: rings whose
  // left halves the face covers again), or a cross when muted.
  const platform::Vec2 cone = centre + platform::Vec2(-0.12f * r, 0.0f);
  if (muted) {
    batch.text(font, "\xC3\x97", centre + platform::Vec2(0.34f * r, 0.0f), 0.7f * r,
               glm::vec4(1.0f, 0.4f, 0.35f, 1.0f));
  } else {
    batch.ring(cone, 0.3f * r, 0.09f * r, white);
    batch.ring(cone, 0.52f * r, 0.09f * r, white);
    // Must come after the rings and before the speaker: it hides the rings' left halves up to the
    // cone's centre, and its colour has to match the face to go unseen.
    batch.rect(platform::Vec2(centre.x - 0.8f * r, centre.y - 0.62f * r),
               platform::Vec2(cone.x - (centre.x - 0.8f * r), 1.24f * r), face);
  }
  batch.roundedBox(cone + platform::Vec2(-0.22f * r, 0.0f), platform::Vec2(0.12f, 0.16f) * r,
                   0.03f * r, white);
  batch.roundedBox(cone + platform::Vec2(-0.04f * r, 0.0f), platform::Vec2(0.08f, 0.3f) * r,
                   0.04f * r, white);
  // Drawn last because the covering patch's left corners reach across this outline.
  batch.ring(centre, r * 0.9f, r * 0.08f, glm::vec4(1.0f, 1.0f, 1.0f, 0.8f));
}

// Takes a point in framebuffer pixels and tests it in reference pixels, edges included. With a 540
// x 960 framebuffer, (490, 55) becomes (980, 110), inside 930..1040 by 60..170. The whole square
// counts, corners outside the drawn disc too.
bool onMuteControl(platform::Vec2 point, platform::Vec2 framebuffer) {
  const platform::Vec2 ref = point * (platform::kReferenceScreen / framebuffer);
  return ref.x >= kMuteRect[0] && ref.x <= kMuteRect[0] + kMuteRect[2] && ref.y >= kMuteRect[1] &&
         ref.y <= kMuteRect[1] + kMuteRect[3];
}

}  // namespace render
