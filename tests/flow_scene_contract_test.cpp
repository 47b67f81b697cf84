// What the level scene must give the game flow components, checked when the scene is read: a
// broken scene is refused with one message per problem, naming the object, the component and
// the field.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene_description.h"
#include "scene_fixture.h"

namespace {

using Edit = std::function<void(nlohmann::json& objects)>;

// Searches depth first, an object before its children, and returns a reference into the document
// it was given, so whatever a case writes through it changes the scene that is parsed afterwards.
// An id that is nowhere in the tree throws, so a mistyped id fails the case instead of leaving the
// scene unedited.
nlohmann::json& componentOf(nlohmann::json& objects, const std::string& id) {
  std::function<nlohmann::json*(nlohmann::json&)> search = [&](nlohmann::json& list) {
    for (auto& o : list) {
      // The first component is the one handed out, whatever its type.
      if (o["id"] == id) return &o["components"][0];
      if (o.contains("children")) {
        if (auto* found = search(o["children"])) return found;
      }
    }
    // The cast keeps the lambda's return type the same on every path; a bare nullptr has a type of
    // its own and would not compile here.
    return static_cast<nlohmann::json*>(nullptr);
  };
  nlohmann::json* c = search(objects);
  if (c == nullptr) throw std::runtime_error("no object " + id);
  return *c;
}

// Reads the scene file anew on each call, so one case's edit never reaches another. An accepted
// scene gives an empty list and a SceneError gives its messages; an exception of another type
// passes through and fails the test.
std::vector<std::string> problemsOf(const Edit& edit) {
  game::registerGameTypes();
  std::ifstream in(testing_support::scenePath("flow_three_levels.json"));
  nlohmann::json scene = nlohmann::json::parse(in);
  edit(scene["objects"]);
  try {
    platform::parseScene(scene.dump(), "level.json");
  } catch (const platform::SceneError& e) {
    return e.problems();
  }
  return {};
}

TEST(FlowSceneContract, TheTestSceneIsSoundWithoutTheFieldsTheGameSets) {
  // startplay, ZoneStoped and Allcubestarter are left out, as a level scene leaves them.
  EXPECT_EQ(problemsOf([](nlohmann::json&) {}), std::vector<std::string>{});
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct ContractCase {
  const char* name;
  Edit edit;
  // Per expected problem, the pieces its message must hold.
  std::vector<std::vector<std::string>> problems;
};

// GoogleTest finds this by argument lookup, so it has to stay in the struct's own namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ContractCase& c, std::ostream* os) {
  *os << c.name;
}

class FlowSceneContractBroken : public ::testing::TestWithParam<ContractCase> {};

TEST_P(FlowSceneContractBroken, IsRefusedWithOneMessagePerProblem) {
  const ContractCase& c = GetParam();
  const auto problems = problemsOf(c.edit);
  // The count is compared first, so an extra message fails the case even when the expected ones
  // are all there.
  ASSERT_EQ(problems.size(), c.problems.size()) << ::testing::PrintToString(problems);
  // The order of the messages does not matter: each expected one may match at any place in the
  // list.
  for (const auto& pieces : c.problems) {
    bool matched = false;
    for (const auto& p : problems) {
      bool all = true;
      // All pieces must be in the same message; pieces spread over two messages do not match.
      for (const auto& piece : pieces) all = all && p.find(piece) != std::string::npos;
      matched = matched || all;
    }
    EXPECT_TRUE(matched) << "no message with " << ::testing::PrintToString(pieces) << " in "
                         << ::testing::PrintToString(problems);
  }
}

const ContractCase kCases[] = {
    {"TablesOfDifferentLengths",
     [](nlohmann::json& o) { componentOf(o, "levels")["Allspline"].erase(2); },
     {{"object \"levels\"", "component LevelManager", "Allstartedcube has 3", "Alllevel has 3",
       "Allspline has 2"}}},
    {"OneLevelOnly",
     [](nlohmann::json& o) {
       // All three tables are cut to their first entry, so their lengths still agree and only the
       // minimum of two is broken: three messages, and none about differing lengths.
       auto& m = componentOf(o, "levels");
       for (const char* t : {"Allstartedcube", "Alllevel", "Allspline"}) {
         m[t] = nlohmann::json::array({m[t][0]});
       }
     },
     {{"field \"Allstartedcube\"", "at least 2 entries, got 1"},
      {"field \"Alllevel\"", "at least 2 entries, got 1"},
      {"field \"Allspline\"", "at least 2 entries, got 1"}}},
    {"ALevelLeftEmpty",
     [](nlohmann::json& o) { componentOf(o, "levels")["Alllevel"][1] = nullptr; },
     {{"field \"Alllevel\"[1]", "expected an object id, got null"}}},
    {"ASplineThatIsNone",
     [](nlohmann::json& o) { componentOf(o, "levels")["Allspline"][0] = "level0"; },
     {{"field \"Allspline\"[0]", "\"level0\", which has no"}}},
    {"MissingTable",
     [](nlohmann::json& o) { componentOf(o, "levels").erase("Allstartedcube"); },
     {{"component LevelManager", "field \"Allstartedcube\"", "missing"}}},
    {"NoLoseView",
     [](nlohmann::json& o) { componentOf(o, "ui").erase("Gamelose"); },
     {{"component Uimanager", "field \"Gamelose\"", "missing"}}},
    {"NoLabelNorPanel",
     [](nlohmann::json& o) {
       // Two fields are dropped from one component to show that the check goes on after its first
       // finding.
       componentOf(o, "ui").erase("LevelLabel");
       componentOf(o, "ui").erase("Gamepanel");
     },
     {{"field \"LevelLabel\"", "missing"}, {"field \"Gamepanel\"", "missing"}}},
    {"WinViewThatIsNoView",
     [](nlohmann::json& o) { componentOf(o, "ui")["Gamewin"] = "levellabel"; },
     {{"field \"Gamewin\"", "\"levellabel\", which has no"}}},
    {"NoOnboarding",
     [](nlohmann::json& o) { componentOf(o, "game").erase("Onboarding"); },
     {{"component Gamemanager", "field \"Onboarding\"", "missing"}}},
    {"NoVideoSwitch",
     [](nlohmann::json& o) { componentOf(o, "game").erase("Forvideo"); },
     {{"component Gamemanager", "field \"Forvideo\"", "missing"}}},
    {"QualityWithAField",
     [](nlohmann::json& o) { componentOf(o, "settings")["level"] = 0; },
     {{"component Lowest_Quality_At_Start", "field \"level\"", "unknown field"}}},
};

INSTANTIATE_TEST_SUITE_P(Flow, FlowSceneContractBroken, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
