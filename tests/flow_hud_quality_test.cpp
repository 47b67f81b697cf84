// The level label written at each load, and the quality settings stepped down whenever the
// settings component is enabled.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "flow/lowest_quality_at_start.h"
#include "flow/uimanager.h"
#include "platform/views.h"
#include "scene_fixture.h"

using testing_support::SceneFixture;

namespace {

// One stored count with the label and the number of warnings it should give. An empty optional
// means the key was never written, which is a different case from a stored zero.
struct LabelCase {
  std::optional<int> storedLevel;
  std::string text;
  std::size_t warnings;
};

class FlowUimanagerLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(FlowUimanagerLabel, CountsTheCompletedLevelsFromOne) {
  const LabelCase c = GetParam();
  SceneFixture f;
  // Written ahead of the load, because the label gets its text during loading: the test checks it
  // without running a single step.
  if (c.storedLevel) f.store->write({{"Level", *c.storedLevel}});
  f.loadFile("flow_three_levels.json");
  EXPECT_EQ(f.component<platform::Label>("levellabel").text, c.text);
  const auto writes = f.recorder().named("label.text", "levellabel");
  // Exactly one write, so the label never shows a passing value before the right one.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].data["text"], c.text);
  EXPECT_EQ(f.warnings.size(), c.warnings);
  EXPECT_EQ(game::Uimanager::Uimanagerscript.get(), &f.component<game::Uimanager>("ui"));
}

// The label shows the count plus one, so 9 gives "Level10". For INT_MAX the sum no longer fits an
// int: the expected 2147483648 needs wider arithmetic, where an int addition would overflow.
INSTANTIATE_TEST_SUITE_P(Flow, FlowUimanagerLabel,
                         ::testing::Values(LabelCase{std::nullopt, "Level1", 0},
                                           LabelCase{0, "Level1", 0}, LabelCase{1, "Level2", 0},
                                           LabelCase{9, "Level10", 0},
                                           // A damaged store: taken as no level completed.
                                           LabelCase{-5, "Level1", 1},
                                           LabelCase{INT_MAX, "Level2147483648", 0}));

TEST(FlowUimanager, ALevelDrawnAtRandomStillShowsTheCount) {
  SceneFixture f;
  // Both counters lie past the three levels of the scene, so the level played is a random draw.
  // The label ignores that draw and shows 11 + 1 = 12.
  f.store->write({{"Level", 11}, {"Leveltrash", 11}});
  f.loadFile("flow_three_levels.json");
  EXPECT_EQ(f.component<platform::Label>("levellabel").text, "Level12");
}

// The quality steps as recorded: "level N" or "lod N".
std::vector<std::string> qualitySteps(const platform::Recorder& recorder) {
  std::vector<std::string> out;
  for (const auto& e : recorder.events()) {
    if (e.name == "quality.level") {
      // Checked inside the helper so that it covers every test that uses it: each level change
      // must also ask for the expensive settings to be applied.
      EXPECT_TRUE(e.data["expensive"].get<bool>());
      out.push_back("level " + e.data["level"].dump());
    } else if (e.name == "quality.maxlod") {
      out.push_back("lod " + e.data["lod"].dump());
    }
  }
  return out;
}

// Three pairs of a level and its maximum lod. The level falls from 2 to 0 while the lod rises from
// 0 to 2, so the two add up to 2 in every pair, and the level is set first each time.
const std::vector<std::string> kStepDown{"level 2", "lod 0",   "level 1",
                                         "lod 1",   "level 0", "lod 2"};

// No step is run: the component is enabled as the scene loads, and the whole sequence has to be
// done by then.
TEST(FlowLowestQuality, EnablingStepsDownToTheLowestLevel) {
  SceneFixture f;
  f.loadFile("flow_three_levels.json");
  EXPECT_EQ(qualitySteps(f.recorder()), kStepDown);
  EXPECT_EQ(f.world->quality().level(), 0);
  EXPECT_EQ(f.world->quality().maximumLod(), 2);
}

TEST(FlowLowestQuality, EveryEnableRunsTheWholeSequenceAgain) {
  SceneFixture f;
  f.loadFile("flow_three_levels.json");
  auto& settings = f.component<game::Lowest_Quality_At_Start>("settings");
  // Someone raised the quality in between; each enable brings it down again.
  f.world->quality().setLevel(2, true);
  f.world->quality().setMaximumLod(0);

  // Removes the sequence recorded while loading, so that what follows comes from the new enable
  // alone.
  f.recorder().clear();
  settings.setEnabled(false);
  settings.setEnabled(true);
  EXPECT_EQ(qualitySteps(f.recorder()), kStepDown);

  f.recorder().clear();
  // The component stays enabled here and its object is toggled instead. Both ways of becoming
  // active again must run the sequence.
  f.object("settings").setActive(false);
  f.object("settings").setActive(true);
  EXPECT_EQ(qualitySteps(f.recorder()), kStepDown);
  EXPECT_EQ(f.world->quality().level(), 0);
  EXPECT_EQ(f.world->quality().maximumLod(), 2);
}

TEST(FlowLowestQuality, ADisabledComponentLeavesTheQualityAlone) {
  SceneFixture f;
  // The scene holds nothing but the disabled component, so any quality event could only have come
  // from it.
  f.loadText(R"({"objects": [{"id": "settings", "components":
      [{"type": "Lowest_Quality_At_Start", "enabled": false}]}]})");
  f.step();
  EXPECT_TRUE(qualitySteps(f.recorder()).empty());
}

}  // namespace
