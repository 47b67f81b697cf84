// The onboarding pointer: a random pick among its targets, redrawn by rondomize, and a position
// that follows the picked target's screen point through the camera it took at start.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/camera.h"
#include "platform/scene_description.h"
#include "platform/world.h"
#include "scene_fixture.h"
#include "shooting/trackobjectfromscreen.h"

namespace {

using Json = nlohmann::json;
using platform::Vec3;

// Reads the file anew on each call, so a test can edit its copy without touching another test's
// scene. A file that cannot be opened makes the parser throw at the empty input.
Json pointerScene() {
  std::ifstream in(testing_support::scenePath("shooting_pointer.json"));
  return Json::parse(in);
}

// Returns a reference into the given scene, so assigning through it edits that scene in place. The
// pointer is found by position, first child and second component, so reordering the scene file
// breaks this lookup.
Json& pointerFields(Json& scene) {
  for (auto& o : scene["objects"]) {
    if (o["id"] != "onboarding") continue;
    return o["children"][0]["components"][1];
  }
  throw std::runtime_error("no pointer in the scene");
}

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tolerance) {
  if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
         << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class ShootingPointer : public ::testing::Test {
 protected:
  // The patch edits the JSON before the world is built, so it can change what the start hook sees.
  // Loading again replaces the fixture, and references into the previous world die with it.
  void load(const std::function<void(Json&)>& patch = {}) {
    Json scene = pointerScene();
    if (patch) patch(scene);
    fx = std::make_unique<testing_support::SceneFixture>();
    fx->loadText(scene.dump());
  }
  game::Trackobjectfromscreen& pointer() {
    return fx->component<game::Trackobjectfromscreen>("pointer");
  }
  Vec3 pointerPosition() { return fx->object("pointer").transform().position(); }
  Vec3 screenPointOf(const std::string& target, const std::string& cam = "camera") {
    return fx->component<platform::Camera>(cam).worldToScreen(
        fx->object(target).transform().position());
  }
  // Holds only while target i is the object named "t" plus i. Tests that set a single other target
  // must name it themselves.
  std::string shownTarget() { return "t" + std::to_string(pointer().randomnumber); }

  std::unique_ptr<testing_support::SceneFixture> fx;
};

class ShootingPointerTargets : public ShootingPointer, public ::testing::WithParamInterface<int> {};

TEST_P(ShootingPointerTargets, EveryPickIsOneOfTheTargetsAndEachCanBePicked) {
  const int n = GetParam();
  load([n](Json& s) {
    Json targets = Json::array();
    for (int i = 0; i < n; ++i) targets.push_back("t" + std::to_string(i));
    pointerFields(s)["target"] = targets;
  });
  std::set<int> seen;
  // If five targets are equally likely, one given target stays unseen over 400 draws with a chance
  // of 0.8 to the power 400, about 1e-39, so the final count does not fail by bad luck.
  for (int draw = 0; draw < 400; ++draw) {
    // The first index is read before any step, so loading must already have replaced the index
    // from the scene file.
    const int index = pointer().randomnumber;
    ASSERT_GE(index, 0);
    ASSERT_LT(index, n) << "draw " << draw;
    seen.insert(index);
    fx->step();
    EXPECT_TRUE(near(pointerPosition(), screenPointOf(shownTarget()), 1e-3f));
    // Direct calls and calls by name take turns, so both routes to the redraw are exercised.
    if (draw % 2 == 0) {
      pointer().rondomize();
    } else {
      ASSERT_TRUE(fx->world->callByName(pointer(), "rondomize"));
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(n)) << "every target is picked at some point";
}

INSTANTIATE_TEST_SUITE_P(TargetCounts, ShootingPointerTargets, ::testing::Values(1, 2, 3, 5));

TEST_F(ShootingPointer, TheStartHookReplacesTheSceneIndexWhenThePointerFirstShows) {
  // Hidden at load, as the onboarding object is until play starts on the first level.
  load([](Json& s) {
    for (auto& o : s["objects"]) {
      if (o["id"] == "onboarding") o["active"] = false;
    }
  });
  fx->step(5);
  // The value 7 lies outside the valid range 0 to 4, so the range checks below can pass only after
  // a new pick.
  EXPECT_EQ(pointer().randomnumber, 7) << "no start hook before the pointer is active";

  fx->object("onboarding").setActive(true);
  fx->step();
  EXPECT_GE(pointer().randomnumber, 0);
  EXPECT_LT(pointer().randomnumber, 5);
  EXPECT_TRUE(near(pointerPosition(), screenPointOf(shownTarget()), 1e-3f));
}

TEST_F(ShootingPointer, FollowsAMovingTargetAndAMovingCameraInAllThreeCoordinates) {
  load([](Json& s) { pointerFields(s)["target"] = {"t2"}; });
  // With one target the index can only be 0 although the object shown is t2, so shownTarget()
  // would name the wrong object here.
  ASSERT_EQ(pointer().randomnumber, 0);
  platform::Transform& target = fx->object("t2").transform();
  platform::Transform& camera = fx->object("camera").transform();
  for (int i = 0; i < 60; ++i) {
    const float t = static_cast<float>(i) / 60.0f;
    target.setPosition(Vec3(4.0f - 8.0f * t, 2.0f + 3.0f * t, 20.0f - 12.0f * t));
    // The camera stands still for the first 30 frames, so target motion is checked alone before
    // both move together.
    if (i >= 30) camera.setPosition(Vec3(0.0f, 4.0f, -10.0f + t));
    fx->step();
    // Computed after the step from the positions set before it, so a pointer lagging one frame
    // behind would miss the tolerance.
    const Vec3 expected = screenPointOf("t2");
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_TRUE(near(pointerPosition(), expected, 1e-3f));
    // z is the target's depth in front of the camera.
    EXPECT_NEAR(pointerPosition().z,
                glm::dot(target.position() - camera.position(), camera.forward()), 1e-3f);
  }
}

TEST_F(ShootingPointer, KeepsTheCameraItTookAtStart) {
  load([](Json& s) { pointerFields(s)["target"] = {"t1"}; });
  // The swap comes after loading has run the start hook but before the first step, so a pointer
  // that looked up the main camera every frame would follow cameraB.
  fx->object("camera").setActive(false);
  fx->object("cameraB").setActive(true);
  ASSERT_EQ(platform::Camera::mainCamera(*fx->world), &fx->component<platform::Camera>("cameraB"));
  fx->step();
  EXPECT_TRUE(near(pointerPosition(), screenPointOf("t1", "camera"), 1e-3f));
  // Shows that the two cameras give clearly different points; otherwise the check above would
  // prove nothing.
  EXPECT_FALSE(near(pointerPosition(), screenPointOf("t1", "cameraB"), 1.0f));
}

TEST(ShootingPointerLoad, RefusesAPointerWithoutTargetsAndAllowsLeavingOutTheIndex) {
  // No SceneFixture is built in this test, so it registers the game types itself before the first
  // parse.
  game::registerGameTypes();
  Json none = pointerScene();
  pointerFields(none)["target"] = Json::array();
  try {
    platform::parseScene(none.dump(), "pointer.json");
    FAIL() << "a pointer without targets was accepted";
  } catch (const platform::SceneError& e) {
    // Must stop the test on a mismatch, because the next line reads the first problem.
    ASSERT_EQ(e.problems().size(), 1u);
    EXPECT_NE(e.problems()[0].find("Trackobjectfromscreen: field \"target\""), std::string::npos)
        << e.problems()[0];
  }

  Json noIndex = pointerScene();
  pointerFields(noIndex).erase("randomnumber");
  EXPECT_NO_THROW(platform::parseScene(noIndex.dump(), "pointer.json"));
}

}  // namespace
