// Tweens: moves and scales reach their end at start + duration with the right ease, completions
// run once (and may start or kill tweens), killing stops at once without completing, path tweens
// of every curve kind pass through their waypoints and look along the path, and the tweens of a
// destroyed object are dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/path_curve.h"
#include "scene_fixture.h"

using platform::Ease;
using platform::PathCurve;
using platform::PathOptions;
using platform::PathType;
using platform::Vec3;
using testing_support::SceneFixture;

namespace {

// mover starts at the origin with scale 1, which keeps expected values simple fractions of the
// target. parent is moved, turned and scaled all at once, so a mix-up of local and world space
// shows in kid.
constexpr const char* kScene = R"({"objects": [
  {"id": "mover"},
  {"id": "other", "position": [0, 5, 0]},
  {"id": "parent", "position": [5, 0, 0], "rotation": [0, 90, 0], "scale": 2,
   "children": [{"id": "kid", "position": [1, 0, 0]}]}]})";

// Compares each component by itself, so a failure names the axis. A tolerance of 0 asks for equal
// values.
void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CoreTweens : public ::testing::Test {
 protected:
  void SetUp() override { scene.loadText(kScene); }
  platform::GameObject& mover() { return scene.object("mover"); }
  platform::Tweens& tweens() { return scene.world->tweens(); }
  // Gives the world position, whatever the object's parent; tests that mean the local one ask the
  // transform directly.
  Vec3 pos(const char* id) { return scene.object(id).transform().position(); }

  SceneFixture scene;
};

struct EaseCase {
  Ease ease;
  float atHalf;  // fraction of the way covered at half the duration
};
// GoogleTest finds this by argument type and prints the ease's name in failure messages. It has to
// stay in the same namespace as EaseCase to be found.
void PrintTo(const EaseCase& c, std::ostream* os) {
  *os << platform::easeName(c.ease);
}

class CoreTweenEases : public CoreTweens, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(CoreTweenEases, MoveReachesItsTargetAtStartPlusDurationAndCompletesOnce) {
  const EaseCase c = GetParam();
  // Starting at frame 10 tells a duration counted from the tween's start from one counted from the
  // world's: the end must come at 10 + 60 = 70.
  scene.step(10);
  int completions = 0;
  std::uint64_t completedAt = 0;
  tweens().moveTo(mover(), {10, 0, -20}, 1.0, c.ease, [&] {
    ++completions;
    completedAt = scene.world->frame();
  });
  scene.step(30);
  // The move starts at the origin, so the expected place is the target times the fraction: for
  // InQuint, 1/32 of (10, 0, -20) is (0.3125, 0, -0.625).
  expectNear(pos("mover"), Vec3(10, 0, -20) * c.atHalf);
  scene.step(29);
  EXPECT_EQ(completions, 0);
  // After 59 of 60 frames the object must still be short of the target. OutQuad is closest by
  // then, with 1/3600 of about 22.4 units left, or 0.006, well above the limit.
  EXPECT_GT(glm::length(pos("mover") - Vec3(10, 0, -20)), 1e-6f);
  scene.step();
  // Compared exactly: the last step has to land on the target itself, not on an interpolated value
  // close to it.
  EXPECT_EQ(pos("mover"), Vec3(10, 0, -20));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(completedAt, 70u);
  // Runs on past the end to catch a second completion or a tween left in the list.
  scene.step(30);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens().countFor(mover()), 0);
}

TEST_P(CoreTweenEases, ScaleReachesItsTargetAtStartPlusDuration) {
  const EaseCase c = GetParam();
  int completions = 0;
  tweens().scaleTo(mover(), Vec3(3.0f), 0.5, c.ease, [&] { ++completions; });
  scene.step(15);
  // Scale goes from 1 to 3, so it has grown by 2 times the fraction: with OutQuad, 1 + 2 * 0.75 =
  // 2.5. Half of 0.5 s is 15 frames.
  expectNear(mover().transform().localScale(), Vec3(1.0f + 2.0f * c.atHalf));
  scene.step(15);
  EXPECT_EQ(mover().transform().localScale(), Vec3(3.0f));
  EXPECT_EQ(completions, 1);
}

// The fractions follow from the curves at t = 0.5: InQuint gives 0.5 to the fifth power, 1/32, and
// OutQuad gives 0.5 * (2 - 0.5) = 0.75.
INSTANTIATE_TEST_SUITE_P(CoreEachEase, CoreTweenEases,
                         ::testing::Values(EaseCase{Ease::Linear, 0.5f},
                                           EaseCase{Ease::InQuint, 1.0f / 32.0f},
                                           EaseCase{Ease::OutQuad, 0.75f}));

TEST(CoreEase, CurvesHaveTheirShapes) {
  for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f}) {
    EXPECT_FLOAT_EQ(platform::applyEase(Ease::Linear, t), t);
    EXPECT_FLOAT_EQ(platform::applyEase(Ease::InQuint, t), t * t * t * t * t);
    EXPECT_FLOAT_EQ(platform::applyEase(Ease::OutQuad, t), t * (2.0f - t));
  }
  // Pins the default, since changing it would alter the motion of tweens that rely on it.
  EXPECT_EQ(platform::kDefaultEase, Ease::OutQuad);
}

TEST_F(CoreTweens, MoveIsInWorldSpaceForAChildOfATransformedParent) {
  // The kid's local (1, 0, 0) is doubled by the parent's scale to (2, 0, 0), turned by 90 degrees
  // about y to (0, 0, -2), then shifted by (5, 0, 0).
  expectNear(pos("kid"), {5, 0, -2});
  tweens().moveTo(scene.object("kid"), {1, 2, 3}, 0.5, Ease::Linear);
  scene.step(15);
  // Half way between (5, 0, -2) and (1, 2, 3) in world space. Interpolating towards the target as
  // a local position would give another point.
  expectNear(pos("kid"), {3, 1, 0.5f});
  scene.step(15);
  expectNear(pos("kid"), {1, 2, 3});
}

// A zero scale cannot be inverted, so no local position puts the kid at the world target. The
// tween has to leave the local position as it was instead of writing infinities or NaN into it.
TEST_F(CoreTweens, MoveUnderAParentScaledToNothingStaysFinite) {
  scene.object("parent").transform().setLocalScale(Vec3(0.0f));
  const Vec3 before = scene.object("kid").transform().localPosition();
  tweens().moveTo(scene.object("kid"), {1, 2, 3}, 0.5, Ease::Linear);
  scene.runFor(1.0);
  EXPECT_EQ(scene.object("kid").transform().localPosition(), before);
  expectNear(pos("kid"), {5, 0, 0});  // on its parent's origin, the only place it can be
}

// Elapsed time over duration has no value when the duration is 0, so such a tween must count as
// finished. The call itself moves nothing; the target is reached and the completion run in the
// next step.
TEST_F(CoreTweens, ZeroDurationEndsInTheNextTweenPhase) {
  int completions = 0;
  tweens().moveTo(mover(), {1, 1, 1}, 0.0, Ease::Linear, [&] { ++completions; });
  EXPECT_EQ(pos("mover"), Vec3(0.0f));
  scene.step();
  EXPECT_EQ(pos("mover"), Vec3(1.0f));
  EXPECT_EQ(completions, 1);
}

TEST_F(CoreTweens, KillAllStopsAtOnceAndRunsNoCompletion) {
  int completions = 0;
  tweens().moveTo(mover(), {6, 0, 0}, 1.0, Ease::Linear, [&] { ++completions; });
  tweens().scaleTo(mover(), Vec3(2.0f), 1.0, Ease::Linear, [&] { ++completions; });
  tweens().moveTo(scene.object("other"), {0, 0, 0}, 1.0, Ease::Linear, [&] { ++completions; });
  scene.step(30);
  // The count covers the tweens of the given object only: the move and the scale, not the one on
  // other.
  EXPECT_EQ(tweens().killAll(mover()), 2);
  const Vec3 stopped = pos("mover");
  expectNear(stopped, {3, 0, 0});
  scene.step(60);
  EXPECT_EQ(pos("mover"), stopped);
  // Stopped half way from 1 to 2. Killing leaves the values where they are and neither resets nor
  // finishes them.
  expectNear(mover().transform().localScale(), Vec3(1.5f));
  // Only the other object's tween completed.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(pos("other"), Vec3(0.0f));
  EXPECT_EQ(scene.recorder().named("tween.kill", "mover").at(0).data["count"], 2);
}

TEST_F(CoreTweens, SeveralTweensOnOneTransformRunTogether) {
  int moved = 0;
  int scaled = 0;
  tweens().moveTo(mover(), {0, 4, 0}, 1.0, Ease::Linear, [&] { ++moved; });
  tweens().scaleTo(mover(), Vec3(0.0f), 0.5, Ease::Linear, [&] { ++scaled; });
  EXPECT_EQ(tweens().countFor(mover()), 2);
  // 30 frames are the whole of the scale tween but half of the move, so one ends while the other
  // carries on undisturbed.
  scene.step(30);
  EXPECT_EQ(mover().transform().localScale(), Vec3(0.0f));
  expectNear(pos("mover"), {0, 2, 0});
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(tweens().countFor(mover()), 1);
  scene.step(30);
  EXPECT_EQ(pos("mover"), Vec3(0, 4, 0));
  EXPECT_EQ(moved, 1);
}

TEST_F(CoreTweens, CompletionThatStartsTheNextLegLoops) {
  std::vector<std::uint64_t> legsDone;
  // The function refers to itself by reference, so it has to outlive the completions that call it.
  // n is captured by value because the parameter is gone by the time a completion runs.
  std::function<void(int)> leg = [&](int n) {
    const Vec3 to = n % 2 == 0 ? Vec3(2, 0, 0) : Vec3(0.0f);
    tweens().moveTo(mover(), to, 1.0, Ease::Linear, [&, n] {
      legsDone.push_back(scene.world->frame());
      leg(n + 1);
    });
  };
  leg(0);
  scene.runFor(3.5);
  // Ends exactly 60 frames apart show that a leg started inside a completion begins at that frame
  // and loses none.
  EXPECT_EQ(legsDone, (std::vector<std::uint64_t>{60, 120, 180}));
  expectNear(pos("mover"), {1, 0, 0});  // half way through the fourth leg, on its way back to 0
  EXPECT_EQ(tweens().countFor(mover()), 1);
}

TEST_F(CoreTweens, CompletionThatKillsOthersStopsThemWithoutTheirCompletions) {
  std::vector<const char*> done;
  tweens().moveTo(scene.object("other"), {0, 0, 9}, 1.0, Ease::Linear,
                  [&] { done.push_back("other"); });
  tweens().scaleTo(mover(), Vec3(5.0f), 1.0, Ease::Linear, [&] { done.push_back("scale"); });
  tweens().moveTo(mover(), {4, 0, 0}, 0.5, Ease::Linear, [&] {
    done.push_back("short");
    // This runs inside the completion of one of the mover's own tweens, so killing must cope with
    // the list being changed while the tween phase is going through it.
    tweens().killAll(mover());
    tweens().killAll(scene.object("other"));
    // A fresh tween started after the kill runs.
    tweens().moveTo(mover(), {4, 4, 0}, 0.5, Ease::Linear, [&] { done.push_back("fresh"); });
  });
  scene.runFor(2.0);
  EXPECT_EQ(done, (std::vector<const char*>{"short", "fresh"}));
  EXPECT_EQ(pos("mover"), Vec3(4, 4, 0));
  // Stopped at 0.5 s of 1 s, half way from 1 to 5; the other object likewise stops half way from
  // (0, 5, 0) to (0, 0, 9).
  expectNear(mover().transform().localScale(), Vec3(3.0f));
  expectNear(pos("other"), {0, 2.5f, 4.5f});
}

TEST_F(CoreTweens, TweensOfADestroyedObjectAreDropped) {
  int completions = 0;
  tweens().moveTo(mover(), {1, 0, 0}, 0.5, Ease::Linear, [&] { ++completions; });
  tweens().moveTo(scene.object("other"), {1, 0, 0}, 0.5, Ease::Linear, [&] { ++completions; });
  scene.step(5);
  // Destroyed after 5 of 30 frames, with its tween still running. Only the completion of the tween
  // on other may be counted below.
  mover().destroy();
  scene.runFor(1.0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens().activeCount(), 0u);
}

// Paths: the start is the object's position; every waypoint lies on the route.
struct PathCase {
  const char* name;
  PathType type;
  std::vector<Vec3> points;     // as handed to the tween
  std::vector<Vec3> waypoints;  // those the route must pass through
};

// The straight and Catmull-Rom routes pass through all the points they are given. A cubic Bezier
// takes them in threes, so its nine points hold three waypoints, and the six control points need
// not lie on the route.
std::vector<PathCase> pathCases() {
  const std::vector<Vec3> corners = {{4, 0, 0}, {4, 0, 4}, {0, 3, 4}, {-2, 3, 8}};
  return {
      {"Linear", PathType::Linear, corners, corners},
      {"CatmullRom", PathType::CatmullRom, corners, corners},
      // Waypoint, its incoming control point, its outgoing control point.
      {"CubicBezier",
       PathType::CubicBezier,
       {{4, 0, 0},
        {3, 0, -2},
        {5, 0, 2},
        {4, 0, 4},
        {6, 0, 3},
        {2, 0, 5},
        {0, 3, 4},
        {1, 3, 3},
        {-1, 3, 5}},
       {{4, 0, 0}, {4, 0, 4}, {0, 3, 4}}},
  };
}

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.name;
}

class CorePathTweens : public CoreTweens, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CorePathTweens, RoutePassesThroughEveryWaypointAndEndsOnTheLast) {
  const PathCase& c = GetParam();
  PathOptions options;
  options.type = c.type;
  options.resolution = 10;
  int completions = 0;
  tweens().followPath(mover(), c.points, 4.0, options, Ease::Linear, [&] { ++completions; });
  // Holds the smallest distance seen so far to each waypoint; starting at the largest float makes
  // the first frame's distance replace it.
  std::vector<float> closest(c.waypoints.size(), std::numeric_limits<float>::max());
  Vec3 previous = pos("mover");
  float longestStep = 0.0f;
  for (int frame = 0; frame < 240; ++frame) {
    scene.step();
    const Vec3 p = pos("mover");
    longestStep = std::max(longestStep, glm::length(p - previous));
    previous = p;
    for (std::size_t i = 0; i < c.waypoints.size(); ++i) {
      closest[i] = std::min(closest[i], glm::length(p - c.waypoints[i]));
    }
  }
  for (std::size_t i = 0; i < closest.size(); ++i) {
    // Positions are seen once a frame, so a waypoint may be passed between two of them. The nearer
    // one is then at most half a step away, and the small extra allows for rounding.
    EXPECT_LE(closest[i], longestStep * 0.5f + 1e-4f) << c.name << " waypoint " << i;
  }
  expectNear(pos("mover"), c.waypoints.back(), 1e-5f);
  EXPECT_EQ(completions, 1);
}

TEST_P(CorePathTweens, CurveSamplesHitEveryWaypointExactly) {
  const PathCase& c = GetParam();
  // The tween puts the object's position in front of the points; a curve built directly needs that
  // start added by hand.
  std::vector<Vec3> all = {Vec3(0.0f)};
  all.insert(all.end(), c.points.begin(), c.points.end());
  const PathCurve curve(all, c.type, 10);
  for (const Vec3& w : c.waypoints) {
    float best = std::numeric_limits<float>::max();
    for (const Vec3& s : curve.samples()) best = std::min(best, glm::length(s - w));
    EXPECT_LT(best, 1e-5f) << c.name;
  }
  expectNear(curve.pointAt(0.0f), Vec3(0.0f), 0.0f);
  expectNear(curve.pointAt(1.0f), c.waypoints.back(), 1e-5f);
}

TEST_P(CorePathTweens, LookAheadTurnsTheObjectAlongItsRoute) {
  const PathCase& c = GetParam();
  PathOptions options;
  options.type = c.type;
  options.lookAhead = true;
  options.lookAheadAmount = 0.0f;  // raised to the smallest look-ahead
  tweens().followPath(mover(), c.points, 4.0, options, Ease::Linear);
  std::vector<Vec3> positions;
  std::vector<Vec3> forwards;
  for (int frame = 0; frame < 240; ++frame) {
    scene.step();
    positions.push_back(pos("mover"));
    forwards.push_back(mover().transform().forward());
  }
  int along = 0;
  // The first and last frames are left out because the direction of travel needs a neighbour on
  // both sides. That leaves 238 of the 240 frames.
  for (std::size_t i = 1; i + 1 < positions.size(); ++i) {
    // The direction of travel about this frame.
    const Vec3 travel = glm::normalize(positions[i + 1] - positions[i - 1]);
    // A dot product of 0.95 allows about 18 degrees between facing and travel.
    if (glm::dot(forwards[i], travel) >= 0.95f) {
      ++along;
    } else {
      // Only at a corner of a straight-line route may the object face the next leg already.
      EXPECT_EQ(c.type, PathType::Linear) << c.name << " frame " << i;
      EXPECT_GT(glm::dot(forwards[i], glm::normalize(positions[i + 1] - positions[i])), 0.99f);
    }
  }
  // At most 8 of the 238 frames may fall to the corner case above, so an object facing wrongly for
  // longer stretches fails.
  EXPECT_GE(along, 230) << c.name;
}

// Names each instance after its curve; GoogleTest accepts only letters, digits and underscores in
// such names.
INSTANTIATE_TEST_SUITE_P(CoreEachCurve, CorePathTweens, ::testing::ValuesIn(pathCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CoreTweens, PathWithoutLookAheadKeepsTheRotation) {
  const platform::Quat before = mover().transform().rotation();
  PathOptions options;
  tweens().followPath(mover(), {{0, 0, 5}, {5, 0, 5}}, 1.0, options, Ease::Linear);
  scene.runFor(1.0);
  EXPECT_EQ(mover().transform().rotation(), before);
  EXPECT_EQ(pos("mover"), Vec3(5, 0, 5));
}

TEST(CorePathCurve, PositionsGoByLengthTravelled) {
  const PathCurve line({{0, 0, 0}, {10, 0, 0}, {10, 30, 0}}, PathType::Linear, 10);
  EXPECT_FLOAT_EQ(line.length(), 40.0f);
  // The route is 10 + 30 = 40 long, so a quarter of it is 10, the corner, and 0.625 is 25, which
  // is 15 up the second leg. Counting by legs would put 0.25 in the middle of the first one
  // instead.
  expectNear(line.pointAt(0.25f), {10, 0, 0}, 1e-5f);
  expectNear(line.pointAt(0.625f), {10, 15, 0}, 1e-5f);
  // Fractions outside 0 to 1 are held at the ends of the route.
  expectNear(line.pointAt(-1.0f), {0, 0, 0}, 0.0f);
  expectNear(line.pointAt(2.0f), {10, 30, 0}, 0.0f);
}

TEST(CorePathCurve, DegenerateInputsStayFinite) {
  // No point, a single point, two equal points (a route of length 0, where dividing by the length
  // would fail) and two points, which are too few for a full Bezier group.
  const std::vector<std::vector<Vec3>> inputs = {
      {}, {{1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}}, {{0, 0, 0}, {1, 0, 0}}};
  for (PathType type : {PathType::Linear, PathType::CatmullRom, PathType::CubicBezier}) {
    for (const auto& points : inputs) {
      // A resolution of zero or less must not lead to a division by zero or an empty set of
      // samples.
      for (int resolution : {-5, 0, 1, 10}) {
        const PathCurve curve(points, type, resolution);
        for (float f : {0.0f, 0.5f, 1.0f}) {
          const Vec3 p = curve.pointAt(f);
          EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        if (!points.empty()) expectNear(curve.pointAt(0.0f), points.front(), 0.0f);
      }
    }
  }
}

}  // namespace
