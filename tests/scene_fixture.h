// A world with a scene loaded from tests/scenes or from text, run on a fixed 1/60 s step, for
// scenario tests that check what the recorder saw.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "flow/game_types.h"
#include "platform/world.h"

namespace testing_support {

// Parses `text` as the file "bad.json" and expects exactly one problem, on object "o", that
// contains `message`.
inline void expectOneProblemOnObjectO(const std::string& text, const std::string& message) {
  try {
    (void)platform::parseScene(text, "bad.json");
    ADD_FAILURE() << "accepted " << text;
  } catch (const platform::SceneError& e) {
    ASSERT_EQ(e.problems().size(), 1u) << e.what();
    EXPECT_NE(e.problems()[0].find(message), std::string::npos) << e.problems()[0];
    EXPECT_EQ(e.problems()[0].rfind("bad.json: object \"o\": component ", 0), 0u)
        << e.problems()[0];
  }
}

inline std::string scenePath(const std::string& name) {
  return std::string(TEST_SCENES_DIR) + "/" + name;
}

class SceneFixture {
 public:
  explicit SceneFixture(platform::WorldOptions options = {}) {
    game::registerGameTypes();
    if (!options.store) options.store = store;
    if (!options.warn) options.warn = [this](const std::string& m) { warnings.push_back(m); };
    world = std::make_unique<platform::World>(std::move(options));
  }

  void loadFile(const std::string& name) { world->load(platform::loadSceneFile(scenePath(name))); }
  void loadText(const std::string& json) { world->load(platform::parseScene(json, "test.json")); }

  platform::GameObject& object(const std::string& id) {
    platform::GameObject* o = world->find(id);
    if (o == nullptr) throw std::runtime_error("no object " + id);
    return *o;
  }
  template <class T>
  T& component(const std::string& id) {
    T* c = object(id).getComponent<T>();
    if (c == nullptr) throw std::runtime_error("no such component on " + id);
    return *c;
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->step();
  }
  void runFor(double seconds) { world->runFor(seconds); }
  // Steps until the world's time reaches `t` (seconds since the load).
  void runUntil(double t) {
    while (world->time() < t - 1e-9) world->step();
  }
  void tap(float x, float y) { world->input().pushRelease({x, y}); }

  platform::Recorder& recorder() { return world->recorder(); }

  std::shared_ptr<platform::MemoryIntStore> store = std::make_shared<platform::MemoryIntStore>();
  std::vector<std::string> warnings;
  std::unique_ptr<platform::World> world;
};

}  // namespace testing_support
