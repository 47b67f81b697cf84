// Arm insect walker: the delayed first lap, 5-second laps through raised path points looping
// by their completion, parallel loops, the freeze that pins the walker to its first path point,
// the load checks on its path, and the three curve kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/scene_description.h"
#include "runner/dopathmmanager.h"
#include "scene_fixture.h"

using platform::Vec3;
using testing_support::SceneFixture;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kLap = 5.0;
constexpr double kFirstLap = 1.5;  // the scene's delaying 0.5, plus 1 s
constexpr Vec3 kLift{0.0f, 0.0003f, 0.0f};
// Half of the longest step a walker makes in one frame in these scenes, with some room.
constexpr float kPassTolerance = 0.03f;

void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float distanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + t * ab));
}

float distanceToPolyline(Vec3 p, const std::vector<Vec3>& line) {
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
  }
  return best;
}

class RunnerWalkerBase : public ::testing::Test {
 protected:
  Vec3 pos(const std::string& id) { return scene.object(id).transform().position(); }
  game::Dopathmmanager& walker() { return scene.component<game::Dopathmmanager>("ant"); }
  int loops() { return scene.world->tweens().countFor(scene.object("ant")); }
  std::vector<platform::Event> laps() { return scene.recorder().named("tween.start", "ant"); }
  double now() const { return scene.world->time(); }

  // Steps until `until`, keeping the walker's closest approach to each point and every position.
  std::vector<float> closestApproach(const std::vector<Vec3>& points, double until,
                                     std::vector<Vec3>* trail = nullptr) {
    std::vector<float> best(points.size(), std::numeric_limits<float>::max());
    while (now() < until - 1e-9) {
      scene.step();
      const Vec3 p = pos("ant");
      if (trail != nullptr) trail->push_back(p);
      for (std::size_t i = 0; i < points.size(); ++i) {
        best[i] = std::min(best[i], glm::length(p - points[i]));
      }
    }
    return best;
  }

  SceneFixture scene;
};

class RunnerWalker : public RunnerWalkerBase {
 protected:
  void SetUp() override { scene.loadFile("runner_walker.json"); }
  std::vector<Vec3> raisedPoints() {
    return {pos("p0") + kLift, pos("p1") + kLift, pos("p2") + kLift};
  }
  // Runs up to the frame in which the delayed first lap starts; returns its start time.
  double startFirstLap() {
    scene.runUntil(kFirstLap);
    EXPECT_EQ(laps().size(), 1u);
    return laps().empty() ? 0.0 : laps()[0].time;
  }
};

TEST_F(RunnerWalker, WaitsWhereTheScenePutItUntilDelayingPlusOneSecond) {
  const Vec3 placed = pos("ant");
  scene.runUntil(kFirstLap - kFrame);
  EXPECT_TRUE(laps().empty());
  EXPECT_EQ(loops(), 0);
  expectNear(pos("ant"), placed, 0.0f);

  scene.step();
  ASSERT_EQ(laps().size(), 1u);
  EXPECT_NEAR(laps()[0].time, kFirstLap, 1e-6);
  EXPECT_EQ(loops(), 1);
  EXPECT_FALSE(walker().frozen());
  EXPECT_DOUBLE_EQ(laps()[0].data["duration"].get<double>(), kLap);
  EXPECT_EQ(laps()[0].data["ease"], "linear");
}

TEST_F(RunnerWalker, FirstLapRunsFromWhereItStandsThroughTheRaisedPointsInFiveSeconds) {
  const Vec3 placed = pos("ant");
  const double t0 = startFirstLap();
  std::vector<Vec3> trail;
  // The last point is where the lap ends, checked below.
  const auto closest =
      closestApproach({raisedPoints()[0], raisedPoints()[1]}, t0 + kLap - kFrame, &trail);
  for (std::size_t i = 0; i < closest.size(); ++i) {
    EXPECT_LT(closest[i], kPassTolerance) << "point " << i;
  }
  // It heads for the first point first: straight from its place to p0 before turning.
  EXPECT_LT(distanceToSegment(trail.front(), placed, raisedPoints()[0]), 1e-4f);
  EXPECT_EQ(laps().size(), 1u) << "the lap must not end before 5 s";

  scene.step();
  ASSERT_EQ(laps().size(), 2u);
  EXPECT_NEAR(laps()[1].time - t0, kLap, 1e-6);
  expectNear(pos("ant"), pos("p2") + kLift, 1e-6f);
}

TEST_F(RunnerWalker, LooksAheadAlongThePath) {
  const double t0 = startFirstLap();
  // The middle of the p0 -> p1 leg runs along +x.
  scene.runUntil(t0 + 2.2);
  const Vec3 forward = scene.object("ant").transform().forward();
  EXPECT_GT(glm::dot(forward, Vec3(1, 0, 0)), 0.999f);
}

TEST_F(RunnerWalker, LaterLapsLoopFromTheLastPointThroughTheFirst) {
  const double t0 = startFirstLap();
  scene.runUntil(t0 + kLap);
  ASSERT_EQ(laps().size(), 2u);
  std::vector<Vec3> trail;
  const auto closest =
      closestApproach({raisedPoints()[0], raisedPoints()[1]}, t0 + 2 * kLap - kFrame, &trail);
  for (std::size_t i = 0; i < closest.size(); ++i) {
    EXPECT_LT(closest[i], kPassTolerance) << "point " << i;
  }
  scene.step();
  expectNear(pos("ant"), raisedPoints()[2], 1e-6f);
  // The first leg of the lap goes from the last point straight back to the first.
  EXPECT_LT(distanceToSegment(trail[10], raisedPoints()[2], raisedPoints()[0]), 1e-4f);

  scene.runUntil(t0 + 4 * kLap);
  const auto started = laps();
  ASSERT_EQ(started.size(), 5u);
  for (std::size_t i = 1; i < started.size(); ++i) {
    EXPECT_NEAR(started[i].time - started[i - 1].time, kLap, 1e-6) << "lap " << i;
  }
  EXPECT_EQ(loops(), 1) << "one loop of laps, never more";
}

TEST_F(RunnerWalker, PathPointsAreTakenWhenALapStarts) {
  const double t0 = startFirstLap();
  const Vec3 oldLast = pos("p2");
  scene.runUntil(t0 + 2.0);
  const Vec3 newLast(8, 1, 4);
  scene.object("p2").transform().setPosition(newLast);

  scene.runUntil(t0 + kLap);
  expectNear(pos("ant"), oldLast + kLift, 1e-6f);
  scene.runUntil(t0 + 2 * kLap);
  expectNear(pos("ant"), newLast + kLift, 1e-6f);
}

TEST_F(RunnerWalker, SecondAntwalkRunsASecondLoopBesideTheFirst) {
  const double t0 = startFirstLap();
  scene.runUntil(t0 + 2.0);
  walker().antwalk();
  EXPECT_EQ(loops(), 2);

  // Both loops keep lapping, each restarting every 5 s: by t0 + 21 the first has started five
  // laps (t0 .. t0 + 20) and the second four (t0 + 2 .. t0 + 17).
  scene.runUntil(t0 + 4 * kLap + 1.0);
  EXPECT_EQ(loops(), 2);
  EXPECT_EQ(laps().size(), 9u);

  walker().Killmove();
  EXPECT_EQ(loops(), 0);
  scene.runFor(3 * kLap);
  EXPECT_EQ(laps().size(), 9u);
  EXPECT_EQ(loops(), 0);
}

TEST_F(RunnerWalker, KillmoveStopsAtOnceAndPinsToTheFirstPathPoint) {
  const double t0 = startFirstLap();
  scene.runUntil(t0 + 2.5);
  const Vec3 stoppedAt = pos("ant");
  const platform::Quat turned = scene.object("ant").transform().rotation();

  walker().Killmove();
  EXPECT_TRUE(walker().frozen());
  EXPECT_EQ(loops(), 0);
  expectNear(pos("ant"), stoppedAt, 0.0f);

  scene.step();
  // Exactly on the transform: 0.0003 below where its laps pass.
  EXPECT_EQ(pos("ant"), pos("p0"));
  expectNear(pos("ant") + kLift, raisedPoints()[0], 1e-7f);
  const platform::Quat now = scene.object("ant").transform().rotation();
  EXPECT_FLOAT_EQ(std::abs(glm::dot(now, turned)), 1.0f) << "pinning must not turn it";

  // It follows the first path point wherever it goes, and no lap starts by itself.
  const Vec3 moved(2, 3, 1);
  scene.object("p0").transform().setPosition(moved);
  scene.step();
  EXPECT_EQ(pos("ant"), moved);
  scene.runFor(3 * kLap);
  EXPECT_EQ(laps().size(), 1u);
  EXPECT_EQ(pos("ant"), moved);
}

TEST_F(RunnerWalker, AntwalkAfterKillmoveWalksAgainFromThePinnedPlace) {
  const double t0 = startFirstLap();
  scene.runUntil(t0 + 2.5);
  walker().Killmove();
  scene.step();

  walker().antwalk();
  EXPECT_FALSE(walker().frozen());
  EXPECT_EQ(loops(), 1);
  const double t1 = now();
  scene.runUntil(t1 + kLap);
  expectNear(pos("ant"), pos("p2") + kLift, 1e-6f);
  EXPECT_EQ(loops(), 1) << "the next lap follows by itself";
}

TEST_F(RunnerWalker, FrozenBeforeTheDelayedWalkStillStartsWalkingWhenItFires) {
  scene.runUntil(0.5);
  walker().Killmove();
  scene.step();
  EXPECT_EQ(pos("ant"), pos("p0"));

  scene.runUntil(kFirstLap);
  EXPECT_FALSE(walker().frozen());
  EXPECT_EQ(loops(), 1);
  scene.runUntil(kFirstLap + kLap);
  expectNear(pos("ant"), pos("p2") + kLift, 1e-6f);
}

// --- The three curve kinds ---

struct CurveCase {
  const char* name;
  const char* pathType;
  std::vector<Vec3> path;
  std::vector<std::size_t> waypoints;  // indices into path the lap passes through
  std::vector<std::size_t> controls;   // indices the lap must not touch
  bool straight;                       // every position lies on the polyline of the points
};

std::string curveScene(const CurveCase& c) {
  nlohmann::json objects = nlohmann::json::array();
  nlohmann::json ids = nlohmann::json::array();
  for (std::size_t i = 0; i < c.path.size(); ++i) {
    const std::string id = "w" + std::to_string(i);
    objects.push_back({{"id", id}, {"position", {c.path[i].x, c.path[i].y, c.path[i].z}}});
    ids.push_back(id);
  }
  objects.push_back(
      {{"id", "ant"},
       {"position", {0, 0, -3}},
       {"components",
        {{{"component", "Dopathmmanager"}, {"type", c.pathType}, {"delaying", 0}, {"path", ids}}}}});
  return nlohmann::json{{"objects", objects}}.dump();
}

class RunnerWalkerCurve : public RunnerWalkerBase,
                          public ::testing::WithParamInterface<CurveCase> {};

TEST_P(RunnerWalkerCurve, LapPassesThroughItsWaypointsAndEndsOnTheLast) {
  const CurveCase& c = GetParam();
  scene.loadText(curveScene(c));
  const Vec3 start = pos("ant");
  scene.runUntil(1.0);
  ASSERT_EQ(laps().size(), 1u);
  const double t0 = laps()[0].time;

  std::vector<Vec3> raised;
  for (const Vec3& p : c.path) raised.push_back(p + kLift);
  std::vector<Vec3> trail;
  const auto closest = closestApproach(raised, t0 + kLap, &trail);
  for (std::size_t i : c.waypoints) EXPECT_LT(closest[i], kPassTolerance) << "waypoint " << i;
  for (std::size_t i : c.controls) EXPECT_GT(closest[i], 0.3f) << "control point " << i;
  expectNear(pos("ant"), raised[c.waypoints.back()], 1e-5f);

  std::vector<Vec3> polyline{start};
  polyline.insert(polyline.end(), raised.begin(), raised.end());
  float deviation = 0.0f;
  for (const Vec3& p : trail) deviation = std::max(deviation, distanceToPolyline(p, polyline));
  if (c.straight) {
    EXPECT_LT(deviation, 1e-4f);
  } else {
    EXPECT_GT(deviation, 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RunnerWalkerCurve,
    ::testing::Values(
        CurveCase{"Linear", "Linear", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, {0, 1, 2}, {}, true},
        CurveCase{
            "CatmullRom", "CatmullRom", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, {0, 1, 2}, {}, false},
        // Waypoint, its incoming control point, its outgoing control point; twice.
        CurveCase{"CubicBezier",
                  "CubicBezier",
                  {{0, 0, 0}, {-2, 0, -2}, {2, 0, 2}, {6, 0, 0}, {4, 0, -3}, {8, 0, 3}},
                  {0, 3},
                  {1, 2, 4, 5},
                  false}),
    [](const auto& param) { return std::string(param.param.name); });

// --- Load checks ---

struct LoadCase {
  const char* name;
  const char* component;  // the Dopathmmanager's fields
  const char* problem;    // part of the expected message; empty: the scene loads
};

class RunnerWalkerLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(RunnerWalkerLoad, ChecksTheCurveAndThePath) {
  game::registerGameTypes();
  const LoadCase& c = GetParam();
  const std::string text =
      std::string(R"({"objects": [{"id": "a"}, {"id": "b"}, {"id": "c"}, {"id": "d"},)") +
      R"({"id": "ant", "components": [{"component": "Dopathmmanager", )" + c.component + "}]}]}";
  if (std::string(c.problem).empty()) {
    EXPECT_NO_THROW(platform::parseScene(text, "walker.json"));
    return;
  }
  try {
    platform::parseScene(text, "walker.json");
    ADD_FAILURE() << "the scene loaded";
  } catch (const platform::SceneError& e) {
    ASSERT_EQ(e.problems().size(), 1u) << e.what();
    const std::string& message = e.problems()[0];
    EXPECT_NE(message.find("walker.json"), std::string::npos) << message;
    EXPECT_NE(message.find("\"ant\""), std::string::npos) << message;
    EXPECT_NE(message.find("Dopathmmanager"), std::string::npos) << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerWalkerLoad,
    ::testing::Values(
        LoadCase{"LinearByName", R"("type": "Linear", "delaying": 0, "path": ["a"])", ""},
        LoadCase{"CatmullRomByNumber", R"("type": 1, "delaying": 2, "path": ["a", "b"])", ""},
        LoadCase{"BezierInThrees",
                 R"("type": "CubicBezier", "delaying": 0, "path": ["a", "b", "c"])", ""},
        LoadCase{"BezierNotInThrees",
                 R"("type": 2, "delaying": 0, "path": ["a", "b", "c", "d"])", "multiple of 3"},
        LoadCase{"EmptyPath", R"("type": "Linear", "delaying": 0, "path": [])", "at least 1"},
        LoadCase{"UnknownCurve", R"("type": "Spiral", "delaying": 0, "path": ["a"])",
                 "\"CatmullRom\""},
        LoadCase{"CurveOutOfRange", R"("type": 3, "delaying": 0, "path": ["a"])",
                 "\"CubicBezier\""},
        LoadCase{"UnknownPathPoint", R"("type": 0, "delaying": 0, "path": ["nowhere"])",
                 "nowhere"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
