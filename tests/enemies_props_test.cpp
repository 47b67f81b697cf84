// Knock-away props (released by enemies and bullets, pushed by bullets) and shrink-away objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "enemies/rigidbodyactivate.h"
#include "enemies/scaledown.h"
#include "platform/collider.h"
#include "platform/particle_system.h"
#include "platform/rigidbody.h"
#include "scene_fixture.h"

using platform::GameObject;
using platform::Vec3;
using testing_support::SceneFixture;

namespace {

// The speed checks below take this as the length of one step, so it has to agree with the step the
// world runs at.
constexpr double kFrame = 1.0 / 60.0;

// A prop up in the air without gravity (so only pushes move it), something that can
// wear any tag, and the bullet template.
const char* kPropScene = R"({
  "objects": [
    {"id": "prop", "position": [0, 5, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true, "useGravity": false, "mass": 2},
      {"type": "Collider", "shape": "box", "size": [1, 1, 1]},
      {"type": "Rigidbodyactivate"}]},
    {"id": "toucher", "position": [40, 0, 0], "components": [
      {"type": "Collider", "shape": "box", "size": [0.3, 0.3, 0.3], "isTrigger": true}]}
  ],
  "templates": [
    {"id": "bullet", "tag": "Insect", "components": [
      {"type": "Collider", "shape": "sphere", "size": [0.2, 0.2, 0.2], "isTrigger": true},
      {"type": "ParticleSystem", "playOnAwake": true}]}
  ]
})";

class EnemiesProps : public ::testing::Test {
 protected:
  // Loads the scene anew for every test, so each one starts with a kinematic prop and no bullets.
  void SetUp() override { f.loadText(kPropScene); }
  platform::Rigidbody& body() { return f.component<platform::Rigidbody>("prop"); }
  game::Rigidbodyactivate& prop() { return f.component<game::Rigidbodyactivate>("prop"); }
  // Only places a bullet, unrotated and without any flight. A test that needs it to move has to
  // start a tween itself.
  GameObject& bullet(Vec3 at) {
    return *f.world->spawn(platform::TemplateRef{"bullet"}, at, platform::identityRotation());
  }
  SceneFixture f;
};

struct ReleaseCase {
  const char* tag;
  bool releases;
};

class EnemiesPropsRelease : public EnemiesProps,
                            public ::testing::WithParamInterface<ReleaseCase> {};

// The handler is called directly, as the toucher stands 40 units from the prop and is not moved;
// only its tag differs between cases. The prop starts kinematic, so a release shows as isKinematic
// turning false.
TEST_P(EnemiesPropsRelease, AnEnemyAndEveryZoneButTheHeadRelease) {
  f.object("toucher").setTag(GetParam().tag);
  prop().onTriggerEnter(f.component<platform::Collider>("toucher"));
  EXPECT_EQ(body().isKinematic, !GetParam().releases);
  f.step();
  // A release is no push.
  EXPECT_EQ(body().velocity(), Vec3(0.0f));
}

// Kricha and kricha differ only in their first letter and expect opposite results, so the tag
// comparison has to respect case.
INSTANTIATE_TEST_SUITE_P(
    Tags, EnemiesPropsRelease,
    ::testing::Values(ReleaseCase{"Enemy", true}, ReleaseCase{"Kricha", true},
                      ReleaseCase{"Rjalgauche", true}, ReleaseCase{"Rjaldroite", true},
                      ReleaseCase{"Yeddroite", true}, ReleaseCase{"Yedgauche", true},
                      ReleaseCase{"Rass", false}, ReleaseCase{"Player", false},
                      ReleaseCase{"Ground", false}, ReleaseCase{"kricha", false}),
    [](const auto& test) {
      // A trailing underscore marks the tags that must not release, as in "Rass_".
      return std::string(test.param.tag) + (test.param.releases ? "" : "_");
    });

TEST_F(EnemiesProps, ABulletFlyingSidewaysPushesAlongWorldForwardAndUp) {
  // It flies along +x into the prop: the push still goes along the world's forward axis.
  GameObject& b = bullet({-3.0f, 5.0f, 0.0f});
  // The flight covers 6 units in one second. The bullet's centre reaches the prop's near face at x
  // = -0.5 after about 0.42 s, so the contact falls well inside the run to 1.0.
  f.world->tweens().moveTo(b, {3.0f, 5.0f, 0.0f}, 1.0, platform::Ease::Linear);
  f.runUntil(1.0);
  ASSERT_FALSE(body().isKinematic);

  const Vec3 v = body().velocity();
  // Also keeps the division by v.z below from running on a body that was never pushed.
  ASSERT_GT(glm::length(v), 0.0f);
  // One step of the force (0, 3, 5000) on a mass of 2.
  EXPECT_NEAR(v.x, 0.0f, 1e-4f);
  // Step length and mass cancel out in this ratio, 0.0006, so it checks the direction of the push
  // alone.
  EXPECT_NEAR(v.y / v.z, 3.0f / 5000.0f, 1e-6f);
  // 5000 / 60 / 2 is about 41.67. A force applied for two steps would give twice that and fail.
  EXPECT_NEAR(v.z, 5000.0f * kFrame / 2.0f, 1e-2f);
  // The bullet's flight ends there and it can push no more; its swarm is left on.
  EXPECT_EQ(f.world->tweens().countFor(b), 0);
  EXPECT_FALSE(b.getComponent<platform::Collider>()->enabled());
  EXPECT_TRUE(b.getComponent<platform::ParticleSystem>()->isPlaying());
  // Another half second without a change in speed shows that the push was a single one.
  f.runFor(0.5);
  EXPECT_NEAR(body().velocity().z, v.z, 1e-3f);
}

TEST_F(EnemiesProps, EachBulletPushesAgain) {
  for (int i = 0; i < 2; ++i) {
    // The bullets appear at y = 40, far above the prop at y = 5, so no real contact adds a push to
    // the two direct calls. Both calls come before the one step, and their forces add up to about
    // 83.33 along z.
    prop().onTriggerEnter(*bullet({0.0f, 40.0f, float(i)}).getComponent<platform::Collider>());
  }
  f.step();
  EXPECT_NEAR(body().velocity().z, 2.0f * 5000.0f * kFrame / 2.0f, 1e-2f);
}

TEST(EnemiesPropsLoad, APropWithoutRigidBodyIsRefused) {
  SceneFixture f;
  try {
    f.loadText(R"({"objects": [{"id": "prop", "components": [{"type": "Rigidbodyactivate"}]}]})");
    FAIL() << "the scene was accepted";
  } catch (const platform::SceneError& e) {
    ASSERT_EQ(e.problems().size(), 1u);
    EXPECT_NE(e.problems()[0].find("Rigidbody"), std::string::npos) << e.problems()[0];
    EXPECT_NE(e.problems()[0].find("prop"), std::string::npos) << e.problems()[0];
  }
}

// --- Shrink-away -----------------------------------------------------------------------------

struct ShrinkCase {
  const char* name;
  // Goes into Timescaledown as a whole number. With 0 there is no shrinking phase, and the object
  // is gone one second after its start.
  int seconds;
  double spawnAt;  // below 0: part of the scene, started at the load
};

class EnemiesScaledown : public ::testing::TestWithParam<ShrinkCase> {};

// For 2 seconds from the load, the scale is still 2 just before 1 s, somewhere between 0 and 2 at
// 2 s, and the object is gone at 3 s. Spawned at 0.5 s with 3 seconds, it starts a frame later and
// is gone at about 4.52 s.
TEST_P(EnemiesScaledown, IsDeactivatedAndDestroyedOneSecondPlusItsDurationAfterItsStart) {
  const ShrinkCase& c = GetParam();
  const std::string crate = R"({"id": "crate", "scale": [2, 2, 2], "components": [
      {"type": "Scaledown", "Timescaledown": )" +
                            std::to_string(c.seconds) + "}]}";
  const bool inScene = c.spawnAt < 0.0;
  SceneFixture f;
  // The same crate text is used either as a scene object or as a template. In the second case the
  // anchor stands in the objects list instead.
  f.loadText(R"({"objects": [)" + (inScene ? crate : R"({"id": "anchor"})") +
             R"(], "templates": [)" + (inScene ? "" : crate) + "]}");
  double started = 0.0;
  GameObject* object = nullptr;
  if (inScene) {
    object = &f.object("crate");
  } else {
    f.runUntil(c.spawnAt);
    object =
        f.world->spawn(platform::TemplateRef{"crate"}, {1, 2, 3}, platform::identityRotation());
    // A spawned object starts in the next frame.
    started = f.world->time() + kFrame;
  }
  // The id is copied while the object still exists, because the recorder is searched by it after
  // the destruction. The ref can be tested at that point too, which the plain pointer cannot.
  const std::string id = object->id();
  const platform::Ref<GameObject> ref = object->ref();
  const double gone = started + 1.0 + c.seconds;

  f.runUntil(started + 1.0 - kFrame);
  EXPECT_EQ(ref->transform().localScale(), Vec3(2.0f));
  // Skipped for a duration of 0, which has no halfway point. The check accepts any value strictly
  // between none and full size, so it does not depend on the shrinking curve.
  if (c.seconds > 0) {
    f.runUntil(started + 1.0 + c.seconds / 2.0);
    const float half = ref->transform().localScale().x;
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 2.0f);
  }
  // The checks one frame before and one frame after the expected moment enclose the removal from
  // both sides.
  f.runUntil(gone - kFrame);
  ASSERT_TRUE(ref);
  EXPECT_TRUE(ref->activeSelf());
  f.runUntil(gone + kFrame);
  EXPECT_FALSE(ref) << "removed for good";
  const auto off = f.recorder().named("object.active", id);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].data["active"], false);
  const auto destroyed = f.recorder().named("object.destroy", id);
  ASSERT_EQ(destroyed.size(), 1u);
  // Both events must carry exactly the same time, so no frame may pass between switching the
  // object off and destroying it.
  EXPECT_EQ(destroyed[0].time, off[0].time);
  EXPECT_NEAR(off[0].time, gone, kFrame + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemiesScaledown,
                         ::testing::Values(ShrinkCase{"TwoSecondsFromLoad", 2, -1.0},
                                           ShrinkCase{"ThreeSecondsSpawnedLater", 3, 0.5},
                                           ShrinkCase{"NoShrinkTime", 0, -1.0}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
