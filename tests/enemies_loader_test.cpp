// The scene contract of the enemies' components: what a level scene must give them, and the one
// clear message a broken scene gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "enemies/enemy.h"
#include "scene_fixture.h"

using nlohmann::json;
using testing_support::SceneFixture;

namespace {

// One sound enemy with its six zones, a shrink-away object, a hostage and a bullet template.
json soundScene() {
  // Each pass of the loop adds one mesh object and one Bodyinsect entry that points to it by id,
  // so entry i goes with "mesh" + i. The face is put into children first, which shifts the meshes
  // by one: mesh i is found at children[i + 1].
  json bars = json::array();
  json children = json::array({{{"id", "face"}, {"components", {{{"type", "SpriteRenderer"}}}}}});
  for (int i = 0; i < 6; ++i) {
    const std::string mesh = "mesh" + std::to_string(i);
    children.push_back({{"id", mesh}, {"components", {{{"type", "DissolveActivator"}}}}});
    // The same mesh is both the only Body piece and the mfxActivator, so it must carry a
    // DissolveActivator for the entry to be accepted. The Insect lists stay empty.
    bars.push_back({{"Body", {mesh}}, {"Insect", json::array()}, {"mfxActivator", mesh}});
  }
  // Zoneeated is absent from these fields, and the first test depends on that: it checks that the
  // loader then fills in six false flags.
  json enemy = {{"type", "Enemy"},
                {"happyangry",
                 {{{"name", "happy"}, {"file", "happy.png"}, {"width", 64}, {"height", 64}},
                  {{"name", "angry"}, {"file", "angry.png"}, {"width", 64}, {"height", 64}}}},
                {"dieskeleton", "skeleton"},
                {"debrivfx", "debris"},
                {"Enemyspeed", 5},
                {"Bodyinsect", bars},
                {"Faceexpresion", "face"}};
  // The order of this list matters, because the broken cases reach in by index: objects 0 is the
  // enemy, 1 the crate and 3 the hostage, and template 2 is the bullet. Inserting an entry before
  // one of these would make a case break the wrong object.
  return {{"objects",
           {{{"id", "enemy"},
             {"tag", "Enemy"},
             {"components", {{{"type", "Animator"}}, enemy}},
             {"children", children}},
            {{"id", "crate"}, {"components", {{{"type", "Scaledown"}, {"Timescaledown", 2}}}}},
            {{"id", "fx"}, {"active", false}},
            {{"id", "hostage"},
             {"tag", "Hostage"},
             {"components", {{{"type", "Hostage"}, {"Insecteffect", "fx"}}}}}}},
          {"templates",
           {{{"id", "skeleton"}},
            {{"id", "debris"}},
            {{"id", "bullet"},
             {"tag", "Insect"},
             {"components", {{{"type", "Insectscript"}, {"hitForce", 30}}}}}}}};
}

// Returns a reference into the given scene, so an edit through it shows up in the text dumped
// afterwards. Index 1 skips the Animator, which comes first among the enemy's components.
json& enemyFields(json& scene) {
  return scene["objects"][0]["components"][1];
}

TEST(EnemiesLoader, ASoundSceneLoadsAndAnEnemyWithoutZoneFlagsHasSixWholeZones) {
  SceneFixture f;
  f.loadText(soundScene().dump());
  const auto& enemy = f.component<game::Enemy>("enemy");
  EXPECT_EQ(enemy.Zoneeated, std::vector<bool>(6, false));
  EXPECT_FALSE(enemy.Killed);
  EXPECT_FLOAT_EQ(enemy.Enemyspeed, 5.0f);
  ASSERT_EQ(enemy.Bodyinsect.size(), 6u);
  // Compares addresses: the id "mesh3" must have been resolved to the very object that lives in
  // the loaded world.
  EXPECT_EQ(enemy.Bodyinsect[3].mfxActivator.get(), &f.object("mesh3"));
}

struct BrokenCase {
  const char* name;
  // Changes the scene in place. Each case gets a fresh soundScene(), so one break cannot leak into
  // the next.
  std::function<void(json&)> breakIt;
  // Words the one message must hold.
  std::vector<std::string> words;
};

class EnemiesLoaderRefuses : public ::testing::TestWithParam<BrokenCase> {};

// A case must break exactly one rule, since a second problem in the list fails the test as well.
// The scene goes straight to parseScene, with "broken.json" as its name, so that a case can also
// look for that name in the message.
TEST_P(EnemiesLoaderRefuses, WithOneMessageNamingTheField) {
  json scene = soundScene();
  GetParam().breakIt(scene);
  try {
    platform::parseScene(scene.dump(), "broken.json");
    FAIL() << "the scene was accepted";
  } catch (const platform::SceneError& e) {
    // Stops here when the count is wrong, which keeps problems()[0] below from reading an empty
    // list. The full list is printed to show what else was reported.
    ASSERT_EQ(e.problems().size(), 1u) << ::testing::PrintToString(e.problems());
    for (const auto& word : GetParam().words) {
      EXPECT_NE(e.problems()[0].find(word), std::string::npos)
          << "\"" << word << "\" missing from: " << e.problems()[0];
    }
  }
}

// In the first case children[3] is mesh2, because the face takes index 0; that is why "mesh2" is
// among its words. The cases that erase an element remove the last one, leaving five zones or a
// single face.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnemiesLoaderRefuses,
    ::testing::Values(
        BrokenCase{
            "MeshWithoutDissolve",
            [](json& s) { s["objects"][0]["children"][3]["components"] = json::array(); },
            {"broken.json", "enemy", "Bodyinsect", "mfxActivator", "mesh2", "DissolveActivator"}},
        BrokenCase{"FiveZoneFlags",
                   [](json& s) {
                     // The sound scene has no such field, so this assignment adds it. Leaving the
                     // flags out is accepted, but a list that is present must hold six.
                     enemyFields(s)["Zoneeated"] = json::array({false, false, false, false, false});
                   },
                   {"Zoneeated", "6"}},
        BrokenCase{"FiveZones",
                   [](json& s) { enemyFields(s)["Bodyinsect"].erase(5); },
                   {"Bodyinsect", "6"}},
        BrokenCase{
            "OneFace", [](json& s) { enemyFields(s)["happyangry"].erase(1); }, {"happyangry", "2"}},
        BrokenCase{"StandingEnemy",
                   [](json& s) { enemyFields(s)["Enemyspeed"] = 0; },
                   {"Enemyspeed", "above 0"}},
        BrokenCase{"SkeletonNotATemplate",
                   [](json& s) { enemyFields(s)["dieskeleton"] = "face"; },
                   {"dieskeleton", "template"}},
        BrokenCase{"NoFaceRenderer",
                   [](json& s) { enemyFields(s).erase("Faceexpresion"); },
                   {"Faceexpresion", "missing"}},
        BrokenCase{"NegativeShrinkTime",
                   [](json& s) { s["objects"][1]["components"][0]["Timescaledown"] = -1; },
                   {"crate", "Timescaledown"}},
        BrokenCase{"BulletWithoutHitForce",
                   [](json& s) { s["templates"][2]["components"][0].erase("hitForce"); },
                   {"bullet", "hitForce"}},
        BrokenCase{"HostageWithoutEffect",
                   [](json& s) { s["objects"][3]["components"][0].erase("Insecteffect"); },
                   {"hostage", "Insecteffect"}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
