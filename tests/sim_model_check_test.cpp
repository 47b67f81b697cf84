// The scene check's model errors: a look naming a model that is missing or broken, a character
// model without a clip or joint the game plays, a part naming a joint its model lacks. Each is an
// error line with the file and the object's id; sound models give none.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/scene_check.h"

namespace {

// Named as if beside the shipped scene, so that "models/..." finds the shipped models.
const std::string kFile = std::string(ASSETS_DIR) + "/check.json";

sim::SceneReport check(const std::string& objects) {
  return sim::checkSceneText(R"({"objects": [)" + objects + "]}", kFile);
}

TEST(SimModelCheck, SoundModelsGiveNoErrors) {
  const auto report = check(R"(
    {"id": "hero", "look": {"model": "models/hero.glb"}, "components": [{"type": "Animator"}],
     "children": [{"id": "head", "look": {"shape": "sphere", "part": "head"}}]},
    {"id": "swarm", "look": {"particleModel": "models/insect.glb"}})");
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
}

TEST(SimModelCheck, EachBrokenModelIsAnErrorWithItsObject) {
  struct Case {
    const char* label;
    const char* objects;
    const char* object;
    const char* expected;
  };
  const Case cases[] = {
      {"missing file", R"({"id": "e1", "look": {"model": "models/none.glb"}})", "e1",
       "none.glb: the model file is missing"},
      {"not glTF", R"({"id": "e2", "look": {"particleModel": "game.json"}})", "e2",
       "not a glTF binary file"},
      {"a prop as a character", R"({"id": "e3", "look": {"model": "models/insect.glb"},
                                   "components": [{"type": "Animator"}]})",
       "e3", "no skeleton"},
      {"part without its joint", R"({"id": "e4", "look": {"model": "models/enemy.glb"},
                                    "components": [{"type": "Animator"}],
                                    "children": [{"id": "tail", "look": {"part": "tail"}}]})",
       "tail", "has no joint \"tail\""},
  };
  for (const Case& c : cases) {
    const auto report = check(c.objects);
    ASSERT_EQ(report.errors.size(), 1u) << c.label;
    const std::string& e = report.errors[0];
    EXPECT_EQ(e.rfind("error: " + kFile + ": object \"" + c.object + "\": ", 0), 0u)
        << c.label << ": " << e;
    EXPECT_NE(e.find(c.expected), std::string::npos) << c.label << ": " << e;
  }
}

}  // namespace
