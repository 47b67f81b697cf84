// The scene side of the front end's feedback, on the draw list alone (no GL): the camera's shake
// and its turn towards a loss's cause, and the enemy hit's flash and punch on its parts only.
#include <gtest/gtest.h>

#if defined(INSECT_HAVE_RENDER)

#include <glm/gtc/matrix_transform.hpp>

#include "flow/game_types.h"
#include "platform/game_object.h"
#include "platform/world.h"
#include "render/feedback_scene.h"

namespace {

// A camera at the origin looking along +z with a 60 degree field, as the game's cameras do.
render::DrawList cameraList() {
  render::DrawList list;
  list.hasCamera = true;
  list.view = platform::Mat4(1.0f);
  list.projection = glm::perspectiveRH_NO(glm::radians(60.0f), 9.0f / 16.0f, 0.3f, 1000.0f) *
                    glm::scale(platform::Mat4(1.0f), platform::Vec3(1.0f, 1.0f, -1.0f));
  return list;
}

// Where a world point lands on screen: clip-space x and y.
glm::vec2 onScreen(const render::DrawList& list, platform::Vec3 point) {
  const glm::vec4 clip = list.projection * list.view * glm::vec4(point, 1.0f);
  return glm::vec2(clip) / clip.w;
}

TEST(FeedbackScene, ShakeMovesTheViewByItsOffsetAndNothingElse) {
  render::DrawList list = cameraList();
  render::FeedbackFrame f;
  f.shake = platform::Vec2(0.05f, -0.02f);
  render::applyCameraFeedback(f, list);
  const glm::vec3 p = glm::vec3(list.view * glm::vec4(1.0f, 2.0f, 10.0f, 1.0f));
  EXPECT_NEAR(p.x, 0.95f, 1e-5f);
  EXPECT_NEAR(p.y, 2.02f, 1e-5f);
  EXPECT_NEAR(p.z, 10.0f, 1e-5f);
}

TEST(FeedbackScene, TheTurnBringsTheCauseAboveTheCardWithinItsLimit) {
  struct Case {
    const char* what;
    platform::Vec3 cause;
    bool reachable;  // within the turn's limit
  };
  for (const Case& c : {Case{"a hostage off to the side", {3.0f, 0.0f, 10.0f}, true},
                        Case{"an enemy close below", {0.0f, -1.0f, 6.0f}, true},
                        Case{"an enemy right at the feet", {0.0f, -2.0f, 4.0f}, false},
                        Case{"something behind", {0.0f, 0.0f, -10.0f}, false}}) {
    render::DrawList list = cameraList();
    render::FeedbackFrame f;
    f.lookAt = c.cause;
    f.lookWeight = 1.0f;
    render::applyCameraFeedback(f, list);
    const glm::mat3 turn(list.view);
    const float angle = glm::degrees(
        std::acos(std::clamp((turn[0][0] + turn[1][1] + turn[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f)));
    EXPECT_LE(angle, render::kMaxTurnDegrees + 0.01f) << c.what;
    if (c.reachable) {
      const glm::vec2 at = onScreen(list, c.cause);
      EXPECT_NEAR(at.x, 0.0f, 1e-3f) << c.what;
      EXPECT_NEAR(at.y, render::kCauseScreenHeight, 1e-3f) << c.what;
    }
    // Sprites face the turned camera.
    EXPECT_NEAR(glm::dot(list.cameraRight, glm::vec3(glm::transpose(turn)[0])), 1.0f, 1e-5f);
  }
  render::DrawList half = cameraList();
  render::FeedbackFrame f;
  f.lookAt = platform::Vec3(3.0f, 0.0f, 10.0f);
  f.lookWeight = 0.0f;
  render::applyCameraFeedback(f, half);
  EXPECT_EQ(half.view, platform::Mat4(1.0f)) << "no weight, no turn";
}

TEST(FeedbackScene, TheHitFlashesAndPunchesOnlyThePartsUnderTheHitObject) {
  game::registerGameTypes();
  platform::WorldOptions options;
  options.warn = [](const std::string&) {};
  platform::World world(options);
  world.load(platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json"));
  const platform::GameObject* enemy = world.find("L1_s1_e1");
  const platform::GameObject* belly = world.find("L1_s1_e1_belly");
  const platform::GameObject* player = world.find("player");
  ASSERT_TRUE(enemy && belly && player);
  render::FeedbackFrame f;
  EXPECT_FALSE(render::underHitObject(f, *belly)) << "no hit, nothing flashes";
  f.hitObject = enemy;
  f.flash = 0.5f;
  f.punch = 1.2f;
  f.punchCentre = platform::Vec3(1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(render::underHitObject(f, *enemy));
  EXPECT_TRUE(render::underHitObject(f, *belly));
  EXPECT_FALSE(render::underHitObject(f, *player));

  render::MeshInstance part{};
  part.model = glm::translate(platform::Mat4(1.0f), platform::Vec3(2.0f, 0.0f, 0.0f));
  part.color = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
  render::applyHitFeedback(f, part);
  // Scaled about the enemy's centre: a part 1 unit away is now 1.2 away.
  EXPECT_NEAR(part.model[3].x, 2.2f, 1e-5f);
  EXPECT_NEAR(part.model[0].x, 1.2f, 1e-5f);
  EXPECT_NEAR(part.color.x, 0.6f, 1e-5f);
  EXPECT_NEAR(part.color.z, 0.8f, 1e-5f);
  EXPECT_EQ(part.color.w, 1.0f);

  // A skinned model is brightened through its tint and punched the same way.
  platform::Mat4 skinned = glm::translate(platform::Mat4(1.0f), platform::Vec3(2.0f, 0.0f, 0.0f));
  glm::vec4 tint(1.0f);
  render::applyHitFeedback(f, skinned, tint);
  EXPECT_NEAR(skinned[3].x, 2.2f, 1e-5f);
  EXPECT_GT(tint.x, 1.5f);
  EXPECT_EQ(tint.w, 1.0f);
}

}  // namespace

#endif  // INSECT_HAVE_RENDER
