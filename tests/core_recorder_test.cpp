// The recorder: a listener hears every event or only the names it asked for, a payload is built
// only when someone keeps or listens, and a listener added by a listener hears the next event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recorder.h"

namespace {

TEST(CoreRecorder, PayloadsAreBuiltOnlyForSomeoneWhoKeepsOrListens) {
  platform::Recorder r;
  r.setKeeping(false);
  int built = 0;
  auto payload = [&] {
    ++built;
    return nlohmann::json{{"kind", 1}};
  };
  r.record("haptic", "", payload);
  EXPECT_EQ(built, 0) << "nobody keeps or listens";
  std::vector<std::string> heard;
  r.addSink([&](const platform::Event& e) { heard.push_back(e.name); }, {"spawn", "dissolve"});
  r.record("haptic", "", payload);
  EXPECT_EQ(built, 0) << "the listener did not ask for it";
  EXPECT_FALSE(r.wants("haptic"));
  EXPECT_TRUE(r.wants("spawn"));
  r.record("spawn", "bullet#1", payload);
  EXPECT_EQ(built, 1);
  ASSERT_EQ(heard, std::vector<std::string>{"spawn"});
  r.setKeeping(true);
  r.record("haptic", "", payload);
  EXPECT_EQ(built, 2);
  ASSERT_EQ(r.events().size(), 1u);
  EXPECT_EQ(r.events()[0].data["kind"], 1);
  EXPECT_EQ(heard.size(), 1u) << "kept, not heard";
}

TEST(CoreRecorder, EveryListenerOfAnEventHearsItWithItsPayload) {
  platform::Recorder r;
  std::vector<std::string> all;
  std::vector<std::string> some;
  r.addSink([&](const platform::Event& e) {
    all.push_back(e.name + "@" + e.object);
    // One listener may bring in another; it hears from the next event on.
    if (all.size() == 1) {
      r.addSink([&](const platform::Event& later) { some.push_back(later.data.dump()); },
                {"view.show"});
    }
  });
  r.record("view.show", "win", [] { return nlohmann::json{{"animated", true}}; });
  r.record("view.show", "lose", nlohmann::json{{"animated", false}});
  r.record("view.hide", "lose");
  EXPECT_EQ(all, (std::vector<std::string>{"view.show@win", "view.show@lose", "view.hide@lose"}));
  EXPECT_EQ(some, std::vector<std::string>{R"({"animated":false})"});
  EXPECT_EQ(r.count("view.show"), 2u);
  EXPECT_TRUE(r.events()[2].data.is_object() && r.events()[2].data.empty());
}

}  // namespace
