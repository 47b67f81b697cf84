// Tap shooting and bullet flight: the release gate and its half-second timer, the throw from
// alternating hands, the target points on the camera ray, the three legs of each flight, video
// mode, the restart of the arm insects, and the load checks of TouchToShoot.

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/gamemanager.h"
#include "platform/camera.h"
#include "platform/particle_system.h"
#include "platform/scene_description.h"
#include "platform/world.h"
#include "runner/dopathmmanager.h"
#include "scene_fixture.h"
#include "shooting/touch_to_shoot.h"

namespace {

using Json = nlohmann::json;
using platform::Event;
using platform::Vec3;

// The default tap serves both release() and expectedPoint(), so a test that names no position
// compares points on the same ray.
constexpr float kTapX = 420.0f;
constexpr float kTapY = 760.0f;
// Depths in front of the camera, indexed like the shooter's target points and passed as the z of a
// screen position.
constexpr float kDepths[3] = {15.0f, 50.0f, 100.0f};

Json readScene(const std::string& name) {
  std::ifstream in(testing_support::scenePath(name));
  return Json::parse(in);
}

// The description of component `type` on object `id`, searched through the whole tree.
Json* findComponent(Json& objects, const std::string& id, const std::string& type) {
  // Searches depth first and returns the first match. An object's own components are tried before
  // its children, and objects without an id are passed over by the empty default.
  for (auto& o : objects) {
    if (o.value("id", "") == id && o.contains("components")) {
      for (auto& c : o["components"]) {
        if (c["type"] == type) return &c;
      }
    }
    if (o.contains("children")) {
      if (Json* c = findComponent(o["children"], id, type)) return c;
    }
  }
  // Null means that no object in the whole tree matched. The callers dereference the result at
  // once, so the player and its TouchToShoot must be present in the scene file.
  return nullptr;
}

// Finds the object's own description, for patches that change something outside the components,
// such as a rotation. The pointer leads into the given tree and holds only until the array around
// it grows.
Json* findObject(Json& objects, const std::string& id) {
  for (auto& o : objects) {
    if (o.value("id", "") == id) return &o;
    if (o.contains("children")) {
      if (Json* c = findObject(o["children"], id)) return c;
    }
  }
  return nullptr;
}

// Event data carries positions as arrays of three numbers; this turns them back into vectors that
// can be compared.
Vec3 vec(const Json& j) {
  return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  // The comparison includes its limit, so a tolerance of 0 demands exactly equal positions and
  // still accepts them.
  if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
         << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class ShootingScene : public ::testing::Test {
 protected:
  using Patch = std::function<void(Json&)>;

  // Loads shooting_player.json, changed first by `patch`.
  void load(const Patch& patch = {}, platform::WorldOptions options = {}) {
    Json scene = readScene("shooting_player.json");
    if (patch) patch(scene);
    // A fresh fixture brings a new world and an empty event log, so counts start from zero even
    // when one test loads several times.
    fx = std::make_unique<testing_support::SceneFixture>(std::move(options));
    fx->loadText(scene.dump());
  }
  static Json& shooterFields(Json& scene) {
    return *findComponent(scene["objects"], "player", "TouchToShoot");
  }
  static Patch videoMode() {
    return [](Json& s) { shooterFields(s)["Forvideoads"] = true; };
  }

  game::TouchToShoot& shooter() { return fx->component<game::TouchToShoot>("player"); }
  platform::Camera& camera(const std::string& id = "camera") {
    return fx->component<platform::Camera>(id);
  }
  Vec3 pos(const std::string& id) { return fx->object(id).transform().position(); }
  // Writes the flag directly, which lets a test switch play off as well as on.
  void setPlay(bool on) { fx->component<game::Gamemanager>("gm").startplay = on; }
  void call(const std::string& method) {
    // A fatal assertion in a helper leaves only the helper, so the test itself runs on after a
    // failed call.
    ASSERT_TRUE(fx->world->callByName(shooter(), method)) << method;
  }

  // The tap takes effect in the step that follows it, so on return frame() and now() still belong
  // to the release, and a test can compare them with the events it caused.
  void release(float x = kTapX, float y = kTapY) {
    fx->tap(x, y);
    fx->step();
  }
  // Play on, and the level's first (only counted) release spent, as after the play control.
  void beginPlay() {
    setPlay(true);
    // Waiting 0.6 s lifts the shot timer above 0.5, so the release qualifies and is spent as the
    // counted one. The timer is not reset by it, which is why the next release may act without
    // another wait.
    fx->runFor(0.6);
    release();
    ASSERT_EQ(shooter().releasesCounted(), 1);
  }
  // A release that acts: more than half a second after the previous acting one.
  void actingRelease(float x = kTapX, float y = kTapY) {
    // The wait alone exceeds the half second, so only play being off can still stop this release.
    fx->runFor(0.6);
    release(x, y);
  }

  std::vector<Event> named(const std::string& name, const std::string& object = {}) {
    return fx->recorder().named(name, object);
  }
  std::size_t count(const std::string& name, const std::string& object = {}) {
    return fx->recorder().count(name, object);
  }
  std::vector<Event> spawns() { return named("spawn"); }
  std::vector<Event> legs(const std::string& bullet) {
    // Collects the move tweens from the event log rather than from the bullet, so the legs of a
    // destroyed bullet can still be counted. They come in starting order, so index 0 is the first
    // leg.
    std::vector<Event> out;
    for (const Event& e : named("tween.start", bullet)) {
      if (e.data["kind"] == "move") out.push_back(e);
    }
    return out;
  }
  // Path tweens of an arm insect: each one is a lap that antwalk started.
  std::size_t laps(const std::string& insect) {
    std::size_t n = 0;
    for (const Event& e : named("tween.start", insect)) n += e.data["kind"] == "path" ? 1 : 0;
    return n;
  }
  Vec3 expectedPoint(int i, float x = kTapX, float y = kTapY, const std::string& cam = "camera") {
    // Uses the camera as it stands at the moment of the call. A test that moves or swaps cameras
    // has to ask for the point while the camera is where it was at the release.
    return camera(cam).screenToWorld({x, y, kDepths[i]});
  }
  std::uint64_t frame() const { return fx->world->frame(); }
  double now() const { return fx->world->time(); }

  std::unique_ptr<testing_support::SceneFixture> fx;
};

// ---------------------------------------------------------------------------------------------
// The gate: a release, play on, and more than half a second since the last acting release.

class ShootingGate : public ShootingScene {};

TEST_F(ShootingGate, FirstQualifyingReleaseIsOnlyCountedAndLeavesTheTimerRunning) {
  load();
  setPlay(true);
  // One full second rules out the timer as the reason why the release below throws nothing.
  fx->runFor(1.0);
  release();
  EXPECT_EQ(shooter().releasesCounted(), 1);
  EXPECT_EQ(count("spawn"), 0u);
  EXPECT_EQ(count("anim.trigger", "player"), 0u);
  EXPECT_EQ(count("haptic"), 0u);
  // The point is still at its zero start value, so a release that is only counted does not aim
  // either.
  EXPECT_TRUE(near(shooter().targetPoint(0), Vec3(0.0f)));

  // The timer was not reset, so a release 0.1 s later acts at once.
  fx->runFor(0.1);
  release();
  EXPECT_EQ(shooter().releasesCounted(), 2);
  EXPECT_EQ(count("spawn"), 1u);
  EXPECT_EQ(count("anim.trigger", "player"), 1u);
}

class ShootingGateInterval : public ShootingScene, public ::testing::WithParamInterface<double> {};

TEST_P(ShootingGateInterval, ReleaseExactlyHalfASecondLaterIsIgnoredAndOneFrameLaterActs) {
  platform::WorldOptions options;
  options.frameStep = GetParam();
  load({}, options);
  beginPlay();
  release();  // acts: the timer is far above 0.5 and is reset in this frame
  ASSERT_EQ(count("spawn"), 1u);
  ASSERT_EQ(shooter().releasesCounted(), 2);

  // For a step of 0.125 this gives 4: three plain steps, then the release in the fourth frame.
  // Rounding is needed because a quotient such as 0.5 / (1/60) may land just below 30, and a plain
  // cast would then lose a frame.
  const int framesToHalfSecond = static_cast<int>(std::lround(0.5 / GetParam()));
  fx->step(framesToHalfSecond - 1);
  release();  // the timer reads exactly 0.5 in this frame
  EXPECT_EQ(count("spawn"), 1u);
  EXPECT_EQ(shooter().releasesCounted(), 2) << "an ignored release is not counted";

  // If the ignored release had reset the timer, it would read a single frame here and nothing
  // would be thrown.
  release();  // 0.5 plus one frame since the last acting release: the ignored one reset nothing
  EXPECT_EQ(count("spawn"), 2u);
  EXPECT_EQ(shooter().releasesCounted(), 3);
}

// These steps are exact binary fractions, so their sums reach 0.5 without rounding: 4 times 0.125,
// 32 times 1/64 and 16 times 1/32. The comparison at the limit is thus tested free of drift.
INSTANTIATE_TEST_SUITE_P(ExactFrameSteps, ShootingGateInterval,
                         ::testing::Values(0.125, 1.0 / 64.0, 1.0 / 32.0));
// The steps the front ends use, whose float sum drifts above 0.5 in 30 (or 15, 60) frames.
INSTANTIATE_TEST_SUITE_P(FrontEndFrameSteps, ShootingGateInterval,
                         ::testing::Values(1.0 / 60.0, 1.0 / 30.0, 1.0 / 120.0));

TEST_F(ShootingGate, ReleasesWhilePlayIsOffDoNothingAndAreNotCounted) {
  load();
  for (int i = 0; i < 3; ++i) {
    // The releases lie a second apart, so the timer allows each of them and only the play flag
    // holds them back.
    fx->runFor(1.0);
    release();
  }
  EXPECT_EQ(shooter().releasesCounted(), 0);

  // The timer ran all along, so the first release once play is on qualifies at once, and it
  // is the level's first: only counted.
  fx->component<game::Gamemanager>("gm").Startplaying();
  release();
  EXPECT_EQ(shooter().releasesCounted(), 1);
  EXPECT_EQ(count("spawn"), 0u);
  actingRelease();
  EXPECT_EQ(shooter().releasesCounted(), 2);
  EXPECT_EQ(count("spawn"), 1u);

  // After a loss or a win play is off again.
  setPlay(false);
  // Each release comes after the full wait, so the unchanged counts below are due to play being
  // off.
  for (int i = 0; i < 3; ++i) actingRelease();
  EXPECT_EQ(shooter().releasesCounted(), 2);
  EXPECT_EQ(count("spawn"), 1u);
  EXPECT_EQ(count("anim.trigger", "player"), 1u);
}

TEST_F(ShootingGate, OnlyTheReleaseActsWithThePointerPositionOfItsFrame) {
  load();
  beginPlay();
  // A finger moving over the screen without lifting does nothing.
  for (int i = 0; i < 60; ++i) {
    // The pointer is moved without a tap, ending at (159, 200), so a shooter that acted on mere
    // movement would show a spawn.
    fx->world->input().movePointer({100.0f + float(i), 200.0f});
    fx->step();
  }
  EXPECT_EQ(shooter().releasesCounted(), 1);
  EXPECT_EQ(count("spawn"), 0u);

  // This position differs from both the last hover point and the default tap, so a stale pointer
  // position would give other target points.
  release(900.0f, 300.0f);
  EXPECT_EQ(count("spawn"), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(near(shooter().targetPoint(i), expectedPoint(i, 900.0f, 300.0f))) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// The throw.

class ShootingThrow : public ShootingScene {
 protected:
  // The events of one frame whose names are in `names`, in the order they were recorded.
  std::vector<std::string> frameEvents(std::uint64_t f, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    // The outer loop runs over the log, so the result keeps the recorded order whatever the order
    // of the names. An event without an object yields its name and a trailing space, as with
    // "haptic ".
    for (const Event& e : fx->recorder().events()) {
      if (e.frame != f) continue;
      for (const auto& n : names) {
        if (e.name == n) out.push_back(e.name + " " + e.object);
      }
    }
    return out;
  }
};

TEST_F(ShootingThrow, HandsAlternateStartingWithIndexOneInTheStatedOrder) {
  load();
  beginPlay();
  // What one throw should show. Four rows cover two full rounds, so the third throw proves that
  // the choice returns to the left hand.
  struct Expected {
    std::string hand, holder, swarm;
    bool shootadroite;
  };
  const Expected table[] = {{"handL", "swarmHolderL", "swarmL", false},
                            {"handR", "swarmHolderR", "swarmR", true},
                            {"handL", "swarmHolderL", "swarmL", false},
                            {"handR", "swarmHolderR", "swarmR", true}};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("throw " + std::to_string(k + 1));
    const Expected& want = table[k];
    // Stopped between throws, so that every throw's play is seen.
    fx->component<platform::ParticleSystem>("swarmL").stop();
    fx->component<platform::ParticleSystem>("swarmR").stop();
    actingRelease();
    // actingRelease() ends with the step that handled the tap, so this is the frame of the throw
    // and the filter below sees that throw only.
    const std::uint64_t f = frame();

    const auto spawned = spawns();
    ASSERT_EQ(spawned.size(), k + 1);
    // The copy gets its id at run time, so the expected order below has to be put together from
    // the recorded spawn.
    const std::string bullet = spawned.back().object;
    EXPECT_TRUE(near(vec(spawned.back().data["position"]), pos(want.hand)));
    EXPECT_TRUE(fx->object(want.holder).activeSelf());
    EXPECT_TRUE(fx->component<platform::ParticleSystem>(want.swarm).isPlaying());

    const auto bools = named("anim.bool", "player");
    ASSERT_EQ(bools.size(), k + 1);
    EXPECT_EQ(bools.back().data["name"], "Shootadroite");
    EXPECT_EQ(bools.back().data["value"], want.shootadroite);
    const auto triggers = named("anim.trigger", "player");
    ASSERT_EQ(triggers.size(), k + 1);
    EXPECT_EQ(triggers.back().data["name"], "Shoot");

    // The whole sequence must fall within one frame: the hand's swarm, the animation, the freezing
    // of the insects, then the bullet and the pulse. The insects have not walked in this test, yet
    // a kill is expected for both, since freezing does not depend on a running lap.
    const std::vector<std::string> expectedOrder = {
        "particles.play " + want.swarm, "anim.trigger player", "anim.bool player",
        "tween.kill insectA", "tween.kill insectB", "spawn " + bullet,
        // The copy's own effect wakes up with it.
        "particles.play " + bullet, "haptic "};
    EXPECT_EQ(frameEvents(f, {"particles.play", "anim.trigger", "anim.bool", "tween.kill", "spawn",
                              "haptic"}),
              expectedOrder);
    const auto haptics = named("haptic");
    ASSERT_EQ(haptics.size(), k + 1);
    EXPECT_EQ(haptics.back().data["kind"], 7);
    EXPECT_EQ(haptics.back().frame, f);
  }
}

TEST_F(ShootingThrow, SwarmHolderIsActivatedBeforeItsEffectPlays) {
  load();
  beginPlay();
  actingRelease();
  std::vector<std::string> order;
  for (const Event& e : fx->recorder().events()) {
    // Only the left side is collected because the first throw uses that hand. A swarm played
    // before its holder was switched on would turn the two entries round.
    if ((e.name == "object.active" && e.object == "swarmHolderL") ||
        (e.name == "particles.play" && e.object == "swarmL")) {
      order.push_back(e.name);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"object.active", "particles.play"}));
  EXPECT_FALSE(fx->object("swarmHolderR").activeSelf()) << "only the throwing hand's swarm";
}

TEST_F(ShootingThrow, EveryThrowFreezesTheWalkingArmInsects) {
  load();
  beginPlay();
  // The second round shows that insects set walking again after a throw are frozen by the next one
  // too.
  for (int k = 0; k < 2; ++k) {
    for (const char* id : {"insectA", "insectB"}) {
      fx->component<game::Dopathmmanager>(id).antwalk();
      // Without this check the frozen test below could pass on insects that never walked.
      ASSERT_FALSE(fx->component<game::Dopathmmanager>(id).frozen());
    }
    actingRelease();
    for (const char* id : {"insectA", "insectB"}) {
      EXPECT_TRUE(fx->component<game::Dopathmmanager>(id).frozen()) << id << " throw " << k;
      EXPECT_EQ(fx->world->tweens().countFor(fx->object(id)), 0) << id;
      const auto kills = named("tween.kill", id);
      ASSERT_FALSE(kills.empty()) << id;
      // Ties the kill to the frame of the throw, so an earlier kill left in the log cannot satisfy
      // the test.
      EXPECT_EQ(kills.back().frame, frame());
    }
  }
}

struct TapCase {
  float x, y;
};

class ShootingTargetPoints : public ShootingScene, public ::testing::WithParamInterface<TapCase> {};

TEST_P(ShootingTargetPoints, LieOnTheCameraRayAtDepthsFifteenFiftyAndAHundred) {
  load();
  beginPlay();
  actingRelease(GetParam().x, GetParam().y);
  const platform::Camera& cam = camera();
  const Vec3 eye = cam.transform().position();
  const Vec3 forward = cam.transform().forward();
  // The direction to the nearest point is the reference. For point 0 the comparison holds
  // trivially; points 1 and 2 give it its meaning.
  const Vec3 ray = glm::normalize(shooter().targetPoint(0) - eye);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const Vec3 p = shooter().targetPoint(i);
    EXPECT_TRUE(near(p, expectedPoint(i, GetParam().x, GetParam().y), 1e-3f));
    // Depth is measured along the camera's forward axis, not along the ray. A tap off the centre
    // puts the first point farther than 15 from the eye while its depth stays 15.
    EXPECT_NEAR(glm::dot(p - eye, forward), kDepths[i], 1e-3f);
    // Both vectors have length 1, so the length of their cross product is the sine of the angle
    // between them, and one limit serves all depths.
    EXPECT_LT(glm::length(glm::cross(glm::normalize(p - eye), ray)), 1e-5f) << "collinear";
    // And back through the camera: the same pixel.
    const Vec3 screen = cam.worldToScreen(p);
    EXPECT_NEAR(screen.x, GetParam().x, 0.01f);
    EXPECT_NEAR(screen.y, GetParam().y, 0.01f);
  }
}

// The centre and two opposite corners of a 1080 by 1920 area, plus two positions off the centre.
// The corners give the most slanted rays.
INSTANTIATE_TEST_SUITE_P(ScreenPositions, ShootingTargetPoints,
                         ::testing::Values(TapCase{540.0f, 960.0f}, TapCase{0.0f, 0.0f},
                                           TapCase{1080.0f, 1920.0f}, TapCase{100.0f, 1500.0f},
                                           TapCase{kTapX, kTapY}));

TEST_F(ShootingThrow, TheMainCameraIsLookedUpAtEachRelease) {
  load();
  beginPlay();
  actingRelease();
  EXPECT_TRUE(near(shooter().targetPoint(2), expectedPoint(2, kTapX, kTapY, "camera"), 1e-3f));

  // The swap follows a throw that has already used the first camera, so a shooter that kept that
  // camera would aim at the old points. This is the reverse of the onboarding pointer, which keeps
  // its camera.
  fx->object("camera").setActive(false);
  fx->object("cameraB").setActive(true);
  actingRelease();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(near(shooter().targetPoint(i), expectedPoint(i, kTapX, kTapY, "cameraB"), 1e-3f))
        << i;
  }
}

TEST_F(ShootingThrow, BulletIsACopyOfTheTemplateAtTheHandWithIdentityRotation) {
  // A turned character turns its hands; the bullet still starts aligned with the world axes.
  load([](Json& s) { (*findObject(s["objects"], "player"))["rotation"] = {0, 35, 10}; });
  beginPlay();
  actingRelease();
  const auto spawned = spawns();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].data["template"], "bullet");
  platform::GameObject& bullet = fx->object(spawned[0].object);
  EXPECT_EQ(bullet.tag(), "Insect");
  EXPECT_EQ(bullet.parent(), nullptr);
  EXPECT_TRUE(bullet.activeInHierarchy());
  EXPECT_TRUE(near(bullet.transform().position(), pos("handL")));
  const platform::Quat identity = platform::identityRotation();
  // The absolute dot product of two unit quaternions is 1 for equal rotations, and the sign is
  // dropped because q and -q turn alike. A turn of 35 degrees alone gives cos 17.5 degrees, about
  // 0.954. The check keeps the identity test below from passing merely because the hand was never
  // turned.
  ASSERT_LT(std::abs(glm::dot(fx->object("handL").transform().rotation(), identity)), 0.999f)
      << "the hand itself is turned";
  // Samples the rotation over 60 frames, so it also covers a bullet that would turn while it
  // flies.
  for (int i = 0; i < 20; ++i) {
    EXPECT_NEAR(std::abs(glm::dot(bullet.transform().rotation(), identity)), 1.0f, 1e-6f);
    fx->step(3);
  }
  EXPECT_FALSE(near(bullet.transform().position(), pos("handL"))) << "the bullet flew";
}

TEST_F(ShootingThrow, ShootitAloneSpawnsAtTheLatestHandWithARigidPulse) {
  load();
  beginPlay();
  actingRelease();  // from handL
  ASSERT_EQ(count("haptic"), 1u);
  // Called without a release, so the hand must stay as the last throw left it. A flip inside
  // shootit would put the second bullet at handR.
  call("shootit");  // the same hand again: only a throw chooses the hand
  const auto spawned = spawns();
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_TRUE(near(vec(spawned[1].data["position"]), pos("handL")));
  EXPECT_EQ(count("haptic"), 2u);
  EXPECT_EQ(named("haptic").back().data["kind"], 7);
  EXPECT_EQ(count("anim.trigger", "player"), 1u) << "shootit plays no animation";
}

// ---------------------------------------------------------------------------------------------
// The flight: three move tweens, each lasting dis / bulletSpeed, targets read as each leg starts.

class ShootingFlight : public ShootingScene {
 protected:
  // An acting release that throws; returns the bullet's id.
  std::string throwAt(float x = kTapX, float y = kTapY) {
    // The count before the release tells a new spawn from older ones, so the helper works for
    // later throws in the same test too.
    const std::size_t before = spawns().size();
    actingRelease(x, y);
    const auto spawned = spawns();
    if (spawned.size() != before + 1) {
      // The fatal assertions need a void function, so the helper records a failure and returns an
      // empty id.
      ADD_FAILURE() << "the release threw nothing";
      return {};
    }
    return spawned.back().object;
  }
  // Legs of 1 s for bullets thrown from the left hand at the default tap.
  void oneSecondLegs() { shooter().bulletSpeed = glm::distance(pos("handL"), expectedPoint(0)); }
  static double duration(const Event& leg) { return leg.data["duration"].get<double>(); }
};

TEST_F(ShootingFlight, ThreeLegsThroughThePointsEachLastingDisOverSpeed) {
  load();
  beginPlay();
  // Taken before the throw, since both the start of the flight and the duration of all its legs
  // are derived from it.
  const Vec3 hand = pos("handL");
  const std::string id = throwAt();
  const std::uint64_t throwFrame = frame();
  // The first leg is started one frame after the spawn, which leaves a frame in which the bullet
  // exists but does not move.
  EXPECT_TRUE(legs(id).empty()) << "nothing moves in the frame of the throw";
  fx->step();
  ASSERT_EQ(legs(id).size(), 1u);
  EXPECT_EQ(legs(id)[0].frame, throwFrame + 1);
  EXPECT_TRUE(near(fx->object(id).transform().position(), hand, 1e-3f))
      << "a quintic ease-in barely moves in its first frame";

  fx->runFor(3.0);
  const auto l = legs(id);
  ASSERT_EQ(l.size(), 3u);
  // All legs share the time for the distance from the hand to the first point, at the speed of 40
  // expected of the scene. At a distance of 20 each would last 0.5 s, although the points lie at
  // depths 15, 50 and 100 and the later legs are therefore longer in space.
  const double T = static_cast<double>(glm::distance(hand, expectedPoint(0))) / 40.0;
  const char* eases[3] = {"in-quint", "linear", "linear"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("leg " + std::to_string(i + 1));
    EXPECT_TRUE(near(vec(l[i].data["to"]), expectedPoint(i)));
    EXPECT_NEAR(duration(l[i]), T, 1e-6);
    EXPECT_EQ(l[i].data["ease"], eases[i]);
    if (i > 0) {
      // Each leg starts in the frame in which the one before it ends.
      EXPECT_GE(l[i].time, l[i - 1].time + T - 1e-6);
      // A tween can end only on a frame, so the next leg starts at T or up to one frame later. The
      // small margin absorbs rounding.
      EXPECT_LT(l[i].time, l[i - 1].time + T + fx->world->deltaTime() + 1e-6);
    }
  }
  platform::GameObject& bullet = fx->object(id);
  EXPECT_TRUE(near(bullet.transform().position(), expectedPoint(2), 1e-3f));
  EXPECT_EQ(fx->world->tweens().countFor(bullet), 0) << "the flight is over";
}

TEST_F(ShootingFlight, DoublingTheHandDistanceDoublesAllThreeLegs) {
  std::vector<double> single;
  // At speed 40 a distance of 3 gives legs of 0.075 s and a distance of 6 gives 0.15 s. Each round
  // loads its own scene, so the moved hand and the event log do not carry over.
  for (const float distance : {3.0f, 6.0f}) {
    SCOPED_TRACE("hand distance " + std::to_string(distance));
    load();
    beginPlay();
    // Straight below the first point: legs 2 and 3 keep their lengths.
    fx->object("handL").transform().setPosition(expectedPoint(0) - Vec3(0.0f, distance, 0.0f));
    const std::string id = throwAt();
    fx->runFor(3.0);
    const auto l = legs(id);
    ASSERT_EQ(l.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(duration(l[i]), static_cast<double>(distance) / 40.0, 1e-5) << "leg " << i;
      // Holds only in the second round, once the durations of the first have been stored below.
      if (single.size() == 3) {
        EXPECT_NEAR(duration(l[i]), 2.0 * single[i], 1e-5) << "leg " << i;
      }
    }
    if (single.empty()) {
      for (const auto& leg : l) single.push_back(duration(leg));
    }
  }
  EXPECT_EQ(single.size(), 3u);
}

TEST_F(ShootingFlight, ALaterReleaseRedirectsTheLegsThatHaveNotStarted) {
  load();
  beginPlay();
  const Vec3 firstPoint = expectedPoint(0, 300.0f, 700.0f);
  // Time is distance over speed, so a speed equal to the distance makes each leg last one second.
  shooter().bulletSpeed = glm::distance(pos("handL"), firstPoint);  // legs of 1 s
  const std::string first = throwAt(300.0f, 700.0f);
  // Long enough to pass the half-second gate and short enough to fall inside the first leg, so the
  // second release overwrites the target points while legs 2 and 3 are still to come.
  fx->runFor(0.6);
  release(800.0f, 1200.0f);
  ASSERT_EQ(spawns().size(), 2u) << "the second release acts, 0.6 s after the first";

  // Leg 1 keeps its own target: the bullet reaches it as leg 2 begins.
  while (legs(first).size() < 2 && now() < 5.0) fx->step();
  ASSERT_EQ(legs(first).size(), 2u);
  EXPECT_TRUE(near(fx->object(first).transform().position(), firstPoint, 1e-3f));

  fx->runFor(3.0);
  const auto l = legs(first);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_TRUE(near(vec(l[0].data["to"]), firstPoint));
  // Legs 2 and 3 read the shooter's points as they start, at about 1 s and 2 s, after the second
  // tap at 0.6 s has replaced them.
  EXPECT_TRUE(near(vec(l[1].data["to"]), expectedPoint(1, 800.0f, 1200.0f)));
  EXPECT_TRUE(near(vec(l[2].data["to"]), expectedPoint(2, 800.0f, 1200.0f)));
  for (const auto& leg : l) EXPECT_NEAR(duration(leg), 1.0, 1e-5) << "dis is the throw's own";
  EXPECT_TRUE(
      near(fx->object(first).transform().position(), expectedPoint(2, 800.0f, 1200.0f), 1e-3f));
}

TEST_F(ShootingFlight, SpeedIsReadAsEachLegStarts) {
  load();
  beginPlay();
  oneSecondLegs();
  const float speed = shooter().bulletSpeed;
  const std::string id = throwAt();
  fx->step(10);
  // The first leg is already running and keeps its second. Halving the speed doubles the two later
  // legs, so the flight takes about 1 + 2 + 2 = 5 s and fits into the 6 s run below.
  shooter().bulletSpeed = speed / 2.0f;
  fx->runFor(6.0);
  const auto l = legs(id);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_NEAR(duration(l[0]), 1.0, 1e-5);
  EXPECT_NEAR(duration(l[1]), 2.0, 1e-5);
  EXPECT_NEAR(duration(l[2]), 2.0, 1e-5);
}

TEST_F(ShootingFlight, ABulletWhoseTweensAreKilledInLegOneNeverHeadsOn) {
  load();
  beginPlay();
  oneSecondLegs();
  const std::string id = throwAt();
  // Twenty frames lie well inside the one-second leg, so the kill hits a tween that is under way.
  fx->step(20);
  ASSERT_EQ(legs(id).size(), 1u);
  platform::GameObject& bullet = fx->object(id);
  // The count of 1 shows that the later legs are not queued on the bullet in advance. The next leg
  // follows from the completion of the one before, and a killed tween does not complete.
  EXPECT_EQ(fx->world->tweens().killAll(bullet), 1);
  const Vec3 stopped = bullet.transform().position();
  fx->runFor(4.0);
  EXPECT_EQ(legs(id).size(), 1u);
  // A tolerance of 0 means that the bullet may not move at all after the kill.
  EXPECT_TRUE(near(bullet.transform().position(), stopped, 0.0f));
  // Looks at the tweens of all objects, not just this bullet, so that nothing else may be sent to
  // the second or third point either.
  for (const Event& e : named("tween.start")) {
    EXPECT_FALSE(near(vec(e.data["to"]), expectedPoint(1), 1e-2f)) << e.object;
    EXPECT_FALSE(near(vec(e.data["to"]), expectedPoint(2), 1e-2f)) << e.object;
  }
}

TEST_F(ShootingFlight, ADestroyedBulletFliesNoFurther) {
  // 0: destroyed in the frame of its throw, before its first leg; 20: during its first leg.
  for (const int framesBeforeDestroy : {0, 20}) {
    SCOPED_TRACE("destroyed after " + std::to_string(framesBeforeDestroy) + " frames");
    load();
    beginPlay();
    oneSecondLegs();
    const std::string id = throwAt();
    // A step count of 0 leaves the world in the frame of the throw, so the bullet is gone before
    // its first leg is due.
    fx->step(framesBeforeDestroy);
    fx->object(id).destroy();
    fx->runFor(4.0);
    EXPECT_EQ(fx->world->find(id), nullptr);
    // The log outlives the bullet: no leg if it was destroyed at once, and just the first if it
    // was destroyed during that leg.
    EXPECT_EQ(legs(id).size(), framesBeforeDestroy == 0 ? 0u : 1u);
  }
}

TEST_F(ShootingFlight, TheGroundEndsAFlightInItsSecondLeg) {
  load([](Json& s) {
    // The block waits far below the scene, because its final place depends on the camera and can
    // be worked out only after loading.
    s["objects"].push_back(
        {{"id", "ground"},
         {"tag", "Ground"},
         {"position", {0, -500, 0}},
         {"components", {{{"type", "Collider"}, {"shape", "box"}, {"size", {4, 4, 4}}}}}});
  });
  beginPlay();
  // A block of ground on the ray, halfway between the first and the second point.
  const Vec3 middle = (expectedPoint(0) + expectedPoint(1)) * 0.5f;
  fx->object("ground").transform().setPosition(middle);
  const std::string id = throwAt();
  fx->runFor(4.0);
  // The first leg ends normally and starts the second, which meets the block halfway. That leg
  // does not complete, so nothing starts the third.
  EXPECT_EQ(legs(id).size(), 2u) << "the third leg never starts";
  const Vec3 stopped = fx->object(id).transform().position();
  // The block's centre is equally far from the first and the second point, so being nearer than
  // that distance rules out both as the place where the bullet stopped.
  EXPECT_LT(glm::distance(stopped, middle), glm::distance(expectedPoint(0), middle))
      << "the bullet stopped at the ground, not at a target point";
}

// ---------------------------------------------------------------------------------------------
// Video mode: a release aims and starts the animation; the animation's Shootinsect throws.

class ShootingVideoMode : public ShootingScene {};

TEST_F(ShootingVideoMode, AnActingReleaseStoresThePointsAndStartsTheAnimationOnly) {
  load(videoMode());
  beginPlay();
  // Two different taps, so the second round shows that each release replaces the points stored by
  // the one before.
  const TapCase taps[] = {{300.0f, 600.0f}, {700.0f, 1400.0f}};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE("release " + std::to_string(k + 1));
    actingRelease(taps[k].x, taps[k].y);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(near(shooter().targetPoint(i), expectedPoint(i, taps[k].x, taps[k].y)));
    }
    const auto triggers = named("anim.trigger", "player");
    ASSERT_EQ(triggers.size(), k + 1);
    EXPECT_EQ(triggers.back().data["name"], "Shoot");
    const auto bools = named("anim.bool", "player");
    ASSERT_EQ(bools.size(), k + 1);
    EXPECT_EQ(bools.back().data["name"], "Shootadroite");
    // In normal mode the second throw would set true. Here the value stays false because the hand
    // flips with a throw, and a release in this mode makes none.
    EXPECT_EQ(bools.back().data["value"], false) << "the hands do not flip on a release";
  }
  // One release counted by beginPlay() and two acting ones: aiming counts even when nothing is
  // thrown.
  EXPECT_EQ(shooter().releasesCounted(), 3);
  EXPECT_EQ(count("spawn"), 0u);
  EXPECT_EQ(count("haptic"), 0u);
  EXPECT_EQ(count("tween.kill"), 0u) << "the arm insects are left alone";
  EXPECT_FALSE(fx->object("swarmHolderL").activeSelf());
  EXPECT_FALSE(fx->object("swarmHolderR").activeSelf());
  // Restarting the insects needs a throw before it, so this call must change nothing.
  call("animateinsect");
  EXPECT_EQ(laps("insectA") + laps("insectB"), 0u) << "no throw happened";
}

TEST_F(ShootingVideoMode, ShootinsectThrowsFromAlternatingHandsAtTheStoredPoints) {
  load(videoMode());
  beginPlay();
  actingRelease();
  // Kept from the one release, since both bullets below have to use its first point.
  const Vec3 aim = expectedPoint(0);
  call("Shootinsect");
  fx->step();
  call("Shootinsect");
  // A bullet starts its first leg one frame after its throw, so these steps make sure that the
  // second bullet has a leg to inspect as well.
  fx->step(2);

  const auto spawned = spawns();
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_TRUE(near(vec(spawned[0].data["position"]), pos("handL")));
  EXPECT_TRUE(near(vec(spawned[1].data["position"]), pos("handR")));
  for (const auto& s : spawned) {
    const auto l = legs(s.object);
    ASSERT_FALSE(l.empty()) << s.object;
    EXPECT_TRUE(near(vec(l[0].data["to"]), aim)) << s.object;
  }
  EXPECT_TRUE(fx->object("swarmHolderL").activeSelf());
  EXPECT_TRUE(fx->object("swarmHolderR").activeSelf());
  EXPECT_EQ(count("tween.kill", "insectA"), 2u);
  EXPECT_EQ(count("tween.kill", "insectB"), 2u);
  EXPECT_EQ(count("haptic"), 2u);
  // The single trigger and the single bool come from the release. Only the release drives the
  // animation in this mode, so a throw called by the animation does not start it again.
  EXPECT_EQ(count("anim.trigger", "player"), 1u) << "Shootinsect sets no animation parameter";
  EXPECT_EQ(count("anim.bool", "player"), 1u);
  EXPECT_EQ(shooter().releasesCounted(), 2);

  // Neither play nor the shot timer holds it back.
  setPlay(false);
  // Comes straight after two throws and with play off, and still takes its turn with the left
  // hand.
  call("Shootinsect");
  ASSERT_EQ(spawns().size(), 3u);
  EXPECT_TRUE(near(vec(spawns().back().data["position"]), pos("handL")));
}

TEST_F(ShootingVideoMode, ShootinsectLeavesTheShotTimerAlone) {
  load(videoMode());
  beginPlay();
  actingRelease();
  fx->runFor(0.4);
  // Had this call reset the shot timer, only about 0.15 s would have passed at the release below,
  // and the release would be ignored.
  call("Shootinsect");
  fx->runFor(0.15);
  release();  // 0.55 s after the last acting release
  EXPECT_EQ(count("anim.trigger", "player"), 2u);
  EXPECT_EQ(shooter().releasesCounted(), 3);
}

TEST_F(ShootingVideoMode, TheThrowAnimationThrowsAndThenRestartsTheArmInsects) {
  load([](Json& s) {
    shooterFields(s)["Forvideoads"] = true;
    (*findComponent(s["objects"], "player", "Animator"))["events"] = {
        {{"trigger", "Shoot"},
         {"time", 0.25},
         {"call", {{"object", "player"}, {"call", "TouchToShoot.Shootinsect"}}}},
        {{"trigger", "Shoot"},
         {"time", 0.6},
         {"call", {{"object", "player"}, {"call", "TouchToShoot.animateinsect"}}}}};
  });
  beginPlay();
  actingRelease();
  // The animation events are timed from the trigger, which this release sets, so the throw is due
  // 0.25 s after this moment.
  const double released = now();
  EXPECT_EQ(count("spawn"), 0u);
  // 0.4 s lies between the two events: the throw at 0.25 s has happened and the restart at 0.6 s
  // has not, so the insects must be frozen without a lap.
  fx->runFor(0.4);
  const auto spawned = spawns();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_GE(spawned[0].time, released + 0.25 - 1e-6);
  EXPECT_TRUE(fx->component<game::Dopathmmanager>("insectA").frozen());
  EXPECT_EQ(laps("insectA"), 0u);
  // Brings the total to about 0.8 s, past the restart event at 0.6 s.
  fx->runFor(0.4);
  EXPECT_EQ(laps("insectA"), 1u);
  EXPECT_EQ(laps("insectB"), 1u);
  EXPECT_FALSE(fx->component<game::Dopathmmanager>("insectA").frozen());
}

TEST_F(ShootingVideoMode, InNormalModeShootinsectDoesNothing) {
  load();
  beginPlay();
  actingRelease();
  // Comparing the size of the whole log catches every kind of recorded effect, not only the ones a
  // test would think to name.
  const std::size_t events = fx->recorder().events().size();
  call("Shootinsect");
  EXPECT_EQ(fx->recorder().events().size(), events) << "nothing seen, felt or spawned";
  // Gives a delayed throw the time to appear before the counts are checked.
  fx->runFor(1.0);
  EXPECT_EQ(count("spawn"), 1u);
  EXPECT_EQ(count("haptic"), 1u);
  // The right hand would be next, so its inactive holder shows that the refused call did not start
  // a throw.
  EXPECT_FALSE(fx->object("swarmHolderR").activeSelf());
  call("animateinsect");
  call("animateinsect");
  // Two calls give one lap: the throw arms a single restart, and the first call uses it up.
  EXPECT_EQ(laps("insectA"), 1u) << "the normal throw still armed one restart";
}

// ---------------------------------------------------------------------------------------------
// animateinsect: the arm insects walk again once after each throw.

class ShootingAnimateInsect : public ShootingScene {};

TEST_F(ShootingAnimateInsect, RestartsTheArmInsectsOnceAfterEachThrow) {
  load();
  beginPlay();
  call("animateinsect");
  EXPECT_EQ(laps("insectA") + laps("insectB"), 0u) << "no throw yet";

  // After k throws each insect must have exactly k laps, although animateinsect is called twice in
  // every round. The second call finds no restart armed.
  for (std::size_t k = 1; k <= 2; ++k) {
    SCOPED_TRACE("throw " + std::to_string(k));
    actingRelease();
    ASSERT_TRUE(fx->component<game::Dopathmmanager>("insectA").frozen());
    call("animateinsect");
    call("animateinsect");
    EXPECT_EQ(laps("insectA"), k);
    EXPECT_EQ(laps("insectB"), k);
    EXPECT_FALSE(fx->component<game::Dopathmmanager>("insectB").frozen());
  }
  // In array order.
  const auto a = named("tween.start", "insectA");
  const auto b = named("tween.start", "insectB");
  std::size_t indexA = 0, indexB = 0;
  const auto& all = fx->recorder().events();
  // Later matches overwrite earlier ones, so the indexes end at the last lap of each insect. Both
  // laps start in the same frame and only the position in the log can tell their order.
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name != "tween.start") continue;
    if (all[i].object == "insectA") indexA = i;
    if (all[i].object == "insectB") indexB = i;
  }
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_LT(indexA, indexB);
  EXPECT_EQ(a.back().frame, b.back().frame);
}

// ---------------------------------------------------------------------------------------------
// The load checks: a scene that breaks TouchToShoot's contract is refused with a clear message.

struct BrokenScene {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::function<void(Json&)> patch;
  const char* expected;  // part of the message
};

// Shares the scene base but builds no world: the scene has to be refused by parsing alone.
class ShootingLoad : public ShootingScene, public ::testing::WithParamInterface<BrokenScene> {};

TEST(ShootingLoadCheck, TheTestSceneItselfIsSound) {
  const Json scene = readScene("shooting_player.json");
  // The unchanged scene must parse, or the refusals tested below could come from a fault that was
  // there before the patch.
  EXPECT_NO_THROW(platform::parseScene(scene.dump(), "shooting_player.json"));
}

TEST_P(ShootingLoad, RefusesABrokenContract) {
  Json scene = readScene("shooting_player.json");
  GetParam().patch(scene);
  try {
    platform::parseScene(scene.dump(), "broken.json");
    // Reached only when parsing did not throw. The failure leaves the test at once, so the handler
    // below runs only for a refused scene.
    FAIL() << "the scene was accepted";
  } catch (const platform::SceneError& e) {
    std::string all;
    // One broken field may cause several messages, so the expected text may stand in any of them.
    for (const auto& p : e.problems()) all += p + "\n";
    EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
    EXPECT_NE(all.find("TouchToShoot"), std::string::npos) << all;
  }
}

// The fixture's shooterFields is protected and out of reach for the lambdas at namespace scope
// below.
Json& fields(Json& s) {
  return *findComponent(s["objects"], "player", "TouchToShoot");
}

INSTANTIATE_TEST_SUITE_P(
    Contract, ShootingLoad,
    ::testing::Values(
        BrokenScene{"OneHand", [](Json& s) { fields(s)["Fromobject"] = {"handR"}; },
                    "\"Fromobject\""},
        BrokenScene{"HandThatIsNoObject",
                    [](Json& s) {
                      // The first entry stays valid, so the message has to point at index 1 and
                      // not just at the field.
                      fields(s)["Fromobject"] = {"handR", "nowhere"};
                    },
                    "\"Fromobject\"[1]"},
        BrokenScene{"OneSwarm", [](Json& s) { fields(s)["mousttiquo"] = {"swarmR"}; },
                    "\"mousttiquo\""},
        BrokenScene{"SwarmWithoutParent",
                    [](Json& s) {
                      // Added at the top level, so the object does have a particle system but no
                      // parent that could serve as its holder.
                      s["objects"].push_back(
                          {{"id", "looseSwarm"}, {"components", {{{"type", "ParticleSystem"}}}}});
                      fields(s)["mousttiquo"] = {"swarmR", "looseSwarm"};
                    },
                    "\"mousttiquo\"[1]: the swarm effect on \"looseSwarm\" has no parent"},
        BrokenScene{"SwarmThatIsNoParticleSystem",
                    [](Json& s) {
                      // handL is an existing object, so the refusal must come from the missing
                      // particle system and not from an unknown id.
                      fields(s)["mousttiquo"] = {"swarmR", "handL"};
                    },
                    "\"mousttiquo\"[1]"},
        BrokenScene{"ZeroSpeed", [](Json& s) { fields(s)["bulletSpeed"] = 0; },
                    "\"bulletSpeed\": expected a number above 0"},
        BrokenScene{"NegativeSpeed", [](Json& s) { fields(s)["bulletSpeed"] = -3.5; },
                    "\"bulletSpeed\": expected a number above 0"},
        BrokenScene{"UnknownTemplate", [](Json& s) { fields(s)["projectile"] = "nothing"; },
                    "\"projectile\""},
        BrokenScene{"NoProjectile", [](Json& s) { fields(s).erase("projectile"); },
                    "\"projectile\": missing"},
        BrokenScene{"NoVideoSetting", [](Json& s) { fields(s).erase("Forvideoads"); },
                    "\"Forvideoads\": missing"}),
    [](const ::testing::TestParamInfo<BrokenScene>& c) { return c.param.name; });

}  // namespace
