// The scene checker: the loader's refusals as error lines, and the warnings about scenes that
// load but would leave a level stuck or a piece of it unused. Each case breaks the tiny
// two-level scene (which checks clean) in one way.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sim/scene_check.h"
#include "scene_fixture.h"

using nlohmann::json;

namespace {

// Parses the file afresh on each call, so what one case changes cannot reach the next.
json tinyScene() {
  std::ifstream in(testing_support::scenePath("sim_tiny.json"));
  return json::parse(in);
}

// The description of the object with this id, anywhere in the tree.
json& object(json& list, const std::string& id) {
  // Searches depth first and returns a reference into the tree, so callers edit the scene in
  // place. Adding to or erasing from the array that holds the object can invalidate that
  // reference.
  for (auto& o : list) {
    if (o["id"] == id) return o;
    if (o.contains("children")) {
      // A subtree without the id reports it by throwing; catching that here lets the search go on
      // with the next sibling.
      try {
        return object(o["children"], id);
      } catch (const std::out_of_range&) {
      }
    }
  }
  // At the outermost call this reaches the test, so a mistyped id fails the case instead of
  // leaving the scene unchanged.
  throw std::out_of_range("no object " + id);
}
// The id is wrapped in a std::string to select the list overload above; a plain const char* would
// pick this one again.
json& object(json& scene, const char* id) {
  return object(scene["objects"], std::string(id));
}

// Copies enemy0 as enemy1 (inner ids renamed) into level0.
void addSecondEnemy(json& scene) {
  // A copy, so enemy0 itself keeps its ids.
  json enemy = object(scene, "enemy0");
  // Renaming in the dumped text reaches ids and references at any depth without walking the tree.
  std::string text = enemy.dump();
  // The search resumes where the replacement was made; enemy1 does not contain enemy0, so the loop
  // ends.
  for (std::size_t at = text.find("enemy0"); at != std::string::npos;
       at = text.find("enemy0", at)) {
    text.replace(at, 6, "enemy1");
  }
  // No stop's list is touched, so the new enemy is unlisted until the caller adds it to one.
  object(scene, "level0")["children"].push_back(json::parse(text));
}

// Nothing is read from disk; scene.json is only the name that the messages carry.
sim::SceneReport check(const json& scene) {
  return sim::checkSceneText(scene.dump(), "scene.json");
}

TEST(SimSceneCheck, TheTinySceneChecksClean) {
  const auto report = sim::checkSceneFile(testing_support::scenePath("sim_tiny.json"));
  EXPECT_TRUE(report.errors.empty());
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
}

TEST(SimSceneCheck, EachWarningKind) {
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    // The complete list in the order reported, since the test compares whole vectors.
    std::vector<std::string> warnings;
  };
  const std::string w = "warning: scene.json: ";
  const std::string waitsForever =
      "a stop zone with Haveenemy and an empty Allenemy: the character would wait there "
      "forever, since only a dying enemy of the stop resumes the run";
  const std::string unlisted =
      "an enemy that no stop zone with Haveenemy lists in Allenemy: it never runs at the "
      "character, and no stop waits for it";
  const std::string noRun =
      "does not start the run: no Gameevent with Action Run under it, and the character's "
      "SplineFollower has no followSpeed above 0";
  const std::string preset =
      " is set in the scene file, but it is the game's own state as a level plays: the level "
      "would start with it already set (leave it out)";
  // One edit can earn two warnings: emptying stop0's Allenemy leaves the stop waiting forever and
  // also leaves enemy0 in no stop's list.
  const Case cases[] = {
      {"a stop with Haveenemy and no enemies",
       [](json& s) { object(s, "stop0")["components"][0]["Allenemy"] = json::array(); },
       {w + "object \"stop0\": " + waitsForever, w + "object \"enemy0\": " + unlisted}},
      {"a stop without Haveenemy",
       [](json& s) { object(s, "stop0")["components"][0]["Haveenemy"] = false; },
       {w + "object \"stop0\": a stop zone without Haveenemy: the character halts there and "
            "nothing resumes the run",
        w + "object \"enemy0\": " + unlisted}},
      {"a level with no finish",
       [](json& s) {
         auto& children = object(s, "level1")["children"];
         // Relies on the finish being the last child of level1 in the tiny scene.
         children.erase(children.end() - 1);  // finish1
       },
       {w + "object \"level1\": level index 1 has no finish: no Gameevent with Action Finish and "
            "no TriggerCall calling Gamemanager.Gamewin under it"}},
      {"a finish trigger that calls something else",
       [](json& s) {
         // The trigger stays in place, so this shows that the method called is what counts as a
         // finish, not the presence of a TriggerCall.
         object(s, "finish0")["components"][0]["onEnter"][0]["call"] = "Gamemanager.GameLose";
       },
       {w + "object \"level0\": level index 0 has no finish: no Gameevent with Action Finish and "
            "no TriggerCall calling Gamemanager.Gamewin under it"}},
      {"a start object that does not start the run",
       [](json& s) { object(s, "start1")["components"][0]["Action"] = "Injump"; },
       {w + "object \"start1\": the start object of level index 1 " + noRun}},
      {"an enemy in no stop's list", addSecondEnemy, {w + "object \"enemy1\": " + unlisted}},
      {"an enemy listed only by a stop without Haveenemy",
       [](json& s) {
         addSecondEnemy(s);
         // A copy of stop0, which keeps its own list; enemy0 therefore stays listed and only
         // enemy1 draws the unlisted warning.
         auto second = object(s, "stop0");
         second["id"] = "stop1";
         second["components"][0]["Allenemy"] = json::array({"enemy1"});
         // With Haveenemy false the list does not count, so enemy1 is reported even though stop1
         // names it.
         second["components"][0]["Haveenemy"] = false;
         object(s, "level0")["children"].push_back(second);
       },
       {w + "object \"stop1\": a stop zone without Haveenemy: the character halts there and "
            "nothing resumes the run",
        w + "object \"enemy1\": " + unlisted}},
      {"a character without TouchToShoot",
       [](json& s) { object(s, "player")["components"].erase(2); },
       {w + "object \"player\": a character (Player) without TouchToShoot: lifting a finger "
            "throws nothing, so no enemy can be eaten"}},
      {"a character whose TouchToShoot is elsewhere",
       [](json& s) {
         auto& player = object(s, "player")["components"];
         // Copied to the other object before the erase below, which would remove the component at
         // index 2.
         object(s, "game")["components"].push_back(player[2]);
         player.erase(2);
       },
       {w + "object \"player\": a character (Player) without TouchToShoot: its throws come "
            "from the TouchToShoot on \"game\" instead"}},
      {"runtime fields preset, in the scene and in a template",
       [](json& s) {
         for (auto& c : object(s, "enemy0")["components"]) {
           if (c["type"] == "Enemy") {
             // The value false still draws the warning: setting the field at all is what is
             // reported.
             c["Killed"] = false;
             c["Zoneeated"] = json::array({true, false, false, false, false, false});
           }
         }
         object(s, "game")["components"][0]["ZoneStoped"] = "stop0";
         // Templates are checked as well. Of the three fields set here only startplay is expected
         // in a warning; Forvideo and Onboarding may be set in a scene.
         s["templates"].push_back({{"id", "late_manager"},
                                   {"components",
                                    {{{"type", "Gamemanager"},
                                      {"Forvideo", false},
                                      {"Onboarding", "onboarding"},
                                      {"startplay", true}}}}});
       },
       {w + "object \"game\": Gamemanager.ZoneStoped" + preset,
        w + "object \"enemy0\": Enemy.Killed" + preset,
        w + "object \"enemy0\": Enemy.Zoneeated" + preset,
        w + "object \"late_manager\": Gamemanager.startplay" + preset}},
      {"no LevelManager",
       [](json& s) {
         auto& objects = s["objects"];
         for (auto it = objects.begin(); it != objects.end(); ++it) {
           if ((*it)["id"] == "levels") {
             // Erasing invalidates the iterator, so the loop must end at once.
             objects.erase(it);
             break;
           }
         }
         // The buttons' calls are emptied too, so that none can name the removed object; a
         // reference to no object is a loader error, and this case expects none.
         object(s, "next_button")["components"][0]["onPress"] = json::array();
         object(s, "retry_button")["components"][0]["onPress"] = json::array();
       },
       {w + "no object has a LevelManager, so no level is ever loaded"}},
  };
  for (const auto& c : cases) {
    json scene = tinyScene();
    c.breakIt(scene);
    const auto report = check(scene);
    // The broken scene must still load, because a refused scene gets no warnings.
    EXPECT_TRUE(report.errors.empty()) << c.what << ": " << report.errors.front();
    // A missing, extra or reordered warning fails the case.
    EXPECT_EQ(report.warnings, c.warnings) << c.what;
  }
}

TEST(SimSceneCheck, WaysALevelMayStillBeFine) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
  };
  const Case cases[] = {
      {"the character runs from the start without a Run zone",
       [](json& s) {
         object(s, "start1")["components"][0]["Action"] = "Injump";
         // A followSpeed above 0 is the other way to start a run, so losing the Run action on the
         // line above draws no warning.
         object(s, "player")["components"][1]["followSpeed"] = 20;
       }},
      {"the Run zone sits below the start object",
       [](json& s) {
         json& start = object(s, "start0");
         // The child takes a copy of the components before the parent's are emptied; in the other
         // order the zone would be lost.
         start["children"] =
             json::array({{{"id", "start0_zone"}, {"components", start["components"]}}});
         start["components"] = json::array();
       }},
      {"the finish sits deeper in the level",
       [](json& s) {
         json& level = object(s, "level1");
         // Copied by value, since the next line erases the original from the level.
         json finish = level["children"].back();
         level["children"].erase(level["children"].end() - 1);
         // The finish is now a grandchild of the level, so a check of direct children alone would
         // wrongly warn.
         level["children"].push_back({{"id", "track"}, {"children", json::array({finish})}});
       }},
  };
  for (const auto& c : cases) {
    json scene = tinyScene();
    c.change(scene);
    const auto report = check(scene);
    EXPECT_TRUE(report.errors.empty()) << c.what << ": " << report.errors.front();
    EXPECT_TRUE(report.warnings.empty()) << c.what << ": " << report.warnings.front();
  }
}

TEST(SimSceneCheck, LoaderRefusalsAreErrorsAndNoWarningsFollow) {
  struct Case {
    const char* what;
    // Yields text rather than json, because one case is not valid JSON and could not be held as a
    // json value.
    std::function<std::string()> text;
    std::string error;
  };
  // In the malformed text the closing brace is the 14th character, where a value or a closing
  // bracket was due; hence column 14.
  const Case cases[] = {
      {"tables of different lengths",
       [] {
         json s = tinyScene();
         // Allspline grows to 3 entries while the other two tables keep 2.
         object(s, "levels")["components"][0]["Allspline"].push_back("spline0");
         // A warning would be due too, but a refused scene gets none.
         object(s, "stop0")["components"][0]["Allenemy"] = json::array();
         return s.dump();
       },
       "error: scene.json: object \"levels\": component LevelManager: the level tables must "
       "have one entry per level each: Allstartedcube has 2, Alllevel has 2, Allspline has 3"},
      {"not JSON", [] { return std::string("{\"objects\": [}"); },
       "error: scene.json: line 1, column 14: not valid JSON"},
      {"an unknown component type",
       [] {
         json s = tinyScene();
         object(s, "stop0")["components"][0]["type"] = "Gameevents";
         return s.dump();
       },
       "error: scene.json: object \"stop0\": unknown component type \"Gameevents\""},
      {"a reference to no object",
       [] {
         json s = tinyScene();
         object(s, "stop0")["components"][0]["Allenemy"][0] = "enemy9";
         return s.dump();
       },
       "error: scene.json: object \"stop0\": component Gameevent"},
  };
  for (const auto& c : cases) {
    const auto report = sim::checkSceneText(c.text(), "scene.json");
    // Ends the test here if there is no error, since the next line reads errors[0].
    ASSERT_FALSE(report.errors.empty()) << c.what;
    // rfind from position 0 matches only at the start, so the expected text is a prefix and the
    // message may go on after it.
    EXPECT_EQ(report.errors[0].rfind(c.error, 0), 0u) << c.what << ": " << report.errors[0];
    EXPECT_TRUE(report.warnings.empty()) << c.what;
  }
}

TEST(SimSceneCheck, AFileThatCannotBeOpenedIsAnError) {
  const auto report = sim::checkSceneFile("/nonexistent/scene.json");
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0], "error: /nonexistent/scene.json: cannot be opened");
}

}  // namespace
