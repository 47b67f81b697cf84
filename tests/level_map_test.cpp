// Level maps of the shipped scene: every level fits its picture with a label for each stop, the
// start and the finish; the picture drawn under Xvfb shows the enemies' markers where they stand
// and a flat ground elsewhere; a level the scene lacks or a file that cannot be written is one
// line and exit code 2, with no picture left behind.
#include <gtest/gtest.h>

#ifdef DESKTOP_BINARY

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/desktop/run_map.h"
#include "enemies/enemy.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"
#include "platform/int_store.h"
#include "platform/world.h"
#include "render/level_map.h"
#include "runner/gameevent.h"
#include "tests/test_files.h"

#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

const std::string kScene = std::string(ASSETS_DIR) + "/game.json";

// Wraps a path for the shell so that spaces in it are kept; the text itself must hold no single
// quote.
std::string quote(const std::string& s) {
  return "'" + s + "'";
}

// The map's centre falls on the middle of the picture. World x runs to the right and world z runs
// up, while pixel rows count downwards, hence the minus: at 10 pixels per unit, a point 2 units
// further along z lies 20 pixels higher.
platform::Vec2 pixelOf(const render::LevelMapScene& map, platform::Vec3 p) {
  return {
      static_cast<float>(desktop::kMapWidth) * 0.5f + (p.x - map.centre.x) * map.pixelsPerUnit,
      static_cast<float>(desktop::kMapHeight) * 0.5f - (p.z - map.centre.z) * map.pixelsPerUnit};
}

bool hasLabel(const render::LevelMapScene& map, const std::string& start) {
  for (const auto& l : map.labels) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (l.text.rfind(start, 0) == 0) return true;
  }
  return false;
}

// The shipped level's enemies (positions) and stop zones (enemy counts), from a world of our own.
struct LevelContents {
  std::vector<platform::Vec3> enemies;
  // Kept in the order the zones are visited: entry 0 is compared with the label of stop 1.
  std::vector<std::size_t> stopSizes;
};

// Walks the tree with each object before its children, and children in their stored order. The
// stop numbers depend on this order.
void gather(platform::GameObject& o, LevelContents& c) {
  if (o.getComponent<game::Enemy>() != nullptr) c.enemies.push_back(o.transform().position());
  if (auto* z = o.getComponent<game::Gameevent>();
      z && z->Action == game::Gameevent::SomeEnum::stop) {
    c.stopSizes.push_back(z->Allenemy.size());
  }
  for (auto* child : o.children()) gather(*child, c);
}

// Every level's contents, read once from one world (the scene is large).
const std::vector<LevelContents>& shippedContents() {
  // Built on the first call and kept for the whole run. The world is gone once the lambda returns,
  // so the entries hold copied positions and counts, never pointers to its objects.
  static const std::vector<LevelContents> all = [] {
    game::registerGameTypes();
    platform::World world;
    world.load(platform::loadSceneFile(kScene));
    std::vector<LevelContents> out;
    for (const auto& o : world.objects()) {
      if (auto* m = o->getComponent<game::LevelManager>()) {
        // One entry per root, in table order, so level 1 is at index 0.
        for (const auto& root : m->Alllevel) {
          out.emplace_back();
          gather(*root.get(), out.back());
        }
      }
    }
    return out;
  }();
  return all;
}

// Levels count from 1. A level outside the table, 0 included, makes at() throw instead of reading
// past the end.
const LevelContents& contentsOf(int level) {
  return shippedContents().at(static_cast<std::size_t>(level - 1));
}

TEST(LevelMap, EveryShippedLevelFitsItsPictureWithItsStopsLabelled) {
  for (int level = 1; level <= 30; ++level) {
    render::LevelMapScene map;
    std::string error;
    ASSERT_TRUE(render::prepareLevelMap(kScene, level, desktop::kMapWidth, desktop::kMapHeight, map,
                                        &error))
        << error;
    EXPECT_EQ(map.levelCount, 30);
    const LevelContents& c = contentsOf(level);
    // Without an enemy the loop below would check nothing and still pass.
    ASSERT_FALSE(c.enemies.empty());
    for (const auto& e : c.enemies) {
      const platform::Vec2 at = pixelOf(map, e);
      EXPECT_TRUE(at.x > 0 && at.x < desktop::kMapWidth && at.y > 0 && at.y < desktop::kMapHeight)
          << "level " << level << ": an enemy at (" << at.x << ", " << at.y << ") is off the map";
    }
    for (std::size_t s = 0; s < c.stopSizes.size(); ++s) {
      const std::size_t n = c.stopSizes[s];
      // A second stop with one enemy must read "stop 2: 1 enemy", and one with three "stop 2: 3
      // enemies". The label may go on after these words.
      const std::string words = "stop " + std::to_string(s + 1) + ": " + std::to_string(n) +
                                (n == 1 ? " enemy" : " enemies");
      EXPECT_TRUE(hasLabel(map, words)) << "level " << level << ": no label " << words;
    }
    EXPECT_TRUE(hasLabel(map, "start")) << level;
    EXPECT_TRUE(hasLabel(map, "finish")) << level;
    // Only the centre of each label is held to the picture, not its whole box.
    for (const auto& l : map.labels) {
      EXPECT_TRUE(l.centre.x > 0 && l.centre.x < desktop::kMapWidth && l.centre.y > 0 &&
                  l.centre.y < desktop::kMapHeight)
          << l.text;
    }
  }
}

TEST(LevelMap, ALevelTheSceneLacksOrAFileThatIsNoSceneIsRefused) {
  render::LevelMapScene map;
  std::string error;
  // 31 is the first number past the last level.
  EXPECT_FALSE(render::prepareLevelMap(kScene, 31, 480, 1200, map, &error));
  EXPECT_EQ(error, "level 31 is not in the scene: it has 30 levels");
  EXPECT_FALSE(render::prepareLevelMap(std::string(TEST_SCENES_DIR) + "/../scripts/level1_win.txt",
                                       1, 480, 1200, map, &error));
  EXPECT_FALSE(error.empty());
}

class LevelMapCommand : public testing::Test {
 protected:
  // The process id and the test's name keep tests that run side by side out of each other's
  // folder, and whatever an earlier run left under the same name is cleared first.
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("level-map-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the desktop binary (under Xvfb when asked) and keeps its exit code and standard error.
  int run(const std::string& args, bool display, std::string& err) {
    const fs::path errFile = dir_ / "err.txt";
    // With no display wanted, both display variables are removed, so the command must give its
    // answer without opening a window, even on a desktop machine. Otherwise -a lets xvfb-run look
    // for a free server number.
    const std::string prefix =
        display ? "xvfb-run -a -s '-screen 0 640x480x24' " : "env -u DISPLAY -u WAYLAND_DISPLAY ";
    const std::string command =
        prefix + quote(DESKTOP_BINARY) + " " + args + " >/dev/null 2>" + quote(errFile.string());
    int code = -1;
    // Tries up to four times, but again only when Xvfb itself did not start; any other result
    // stands at once. Each attempt overwrites the error file, so err belongs to the last one.
    for (int attempt = 0; attempt < 4; ++attempt) {
      code = std::system(command.c_str());
      err = testing_support::readFile(errFile);
      if (err.find("Xvfb failed to start") == std::string::npos) break;
    }
    // std::system returns a wait status, not the exit code. A process ended by a signal gives -1,
    // which no test expects.
    return WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  }
  // Counts the folder's direct entries, among them the err.txt that each run writes.
  std::size_t fileCount() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(LevelMapCommand, BadInputIsOneLineAndCode2WithNoPicture) {
  struct Case {
    std::string args;
    std::string message;
  };
  const std::string png = quote((dir_ / "map.png").string());
  // The cases cover a level past the end, one below 1, a word for a number, a file name left out
  // and a folder that does not exist.
  const std::vector<Case> cases = {
      {"--map 31 " + png, "level 31 is not in the scene: it has 30 levels"},
      {"--map 0 " + png, "expected --map LEVEL FILE.png"},
      {"--map two " + png, "expected --map LEVEL FILE.png"},
      {"--map 1", "expected --map LEVEL FILE.png"},
      {"--map 1 " + quote((dir_ / "no/such/folder/map.png").string()), "cannot write"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(run(c.args, false, err), 2) << c.args;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Exactly one newline means one line of output, ended properly.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(fileCount(), 1u) << c.args << ": only the error file should be there";
  }
}

TEST_F(LevelMapCommand, ThePictureShowsTheEnemiesWhereTheyStandOnAFlatGround) {
  // The shell's own lookup tells whether the tool exists; a machine without it skips the test
  // rather than failing it.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  }
  const fs::path png = dir_ / "level2.png";
  std::string err;
  ASSERT_EQ(run("--map 2 " + quote(png.string()), true, err), 0) << err;
  int w = 0;
  int h = 0;
  int channels = 0;
  // Asking for 3 channels gives three bytes per pixel whatever the file stores; channels receives
  // the file's own count.
  stbi_uc* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(data, nullptr);
  // Copied so that the decoder's buffer can be freed before the next assertions, which may leave
  // the test early.
  const std::vector<std::uint8_t> rgb(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  ASSERT_EQ(w, desktop::kMapWidth);
  ASSERT_EQ(h, desktop::kMapHeight);
  // Rows are stored from the top without padding: pixel (3, 60) starts at byte (60 * w + 3) * 3.
  auto at = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; };

  render::LevelMapScene map;
  // Prepared for the same level and size as the picture, so pixelOf gives the places where the
  // command drew.
  ASSERT_TRUE(render::prepareLevelMap(kScene, 2, w, h, map, &err)) << err;
  for (const auto& e : contentsOf(2).enemies) {
    const platform::Vec2 p = pixelOf(map, e);
    int red = 0;
    // Looks at the 11 by 11 pixels around the enemy's place.
    for (int dy = -5; dy <= 5; ++dy) {
      for (int dx = -5; dx <= 5; ++dx) {
        const std::uint8_t* c = at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
        // Red must be bright and more than twice both other channels: (200, 90, 90) counts, (200,
        // 120, 60) does not.
        red += (c[0] > 150 && c[0] > 2 * c[1] && c[0] > 2 * c[2]) ? 1 : 0;
      }
    }
    EXPECT_GE(red, 4) << "no enemy marker at (" << p.x << ", " << p.y << ")";
  }
  // The corners are far from the path: flat ground.
  for (auto [x, y] :
       {std::pair{3, 60}, std::pair{w - 4, 60}, std::pair{3, h - 60}, std::pair{w - 4, h - 60}}) {
    const std::uint8_t* c = at(x, y);
    // The match is exact, with no tolerance. The bytes are widened to int so that a failure prints
    // numbers.
    EXPECT_EQ(std::vector<int>(c, c + 3),
              std::vector<int>(render::kMapGroundColour.begin(), render::kMapGroundColour.end()))
        << x << ", " << y;
  }
  // The title is drawn in white.
  int white = 0;
  // Samples rows 10 to 39 over the middle 100 columns, 3000 pixels in all, of which more than 40
  // must be nearly full in red and green.
  for (int y = 10; y < 40; ++y) {
    for (int x = w / 2 - 50; x < w / 2 + 50; ++x)
      white += at(x, y)[0] > 240 && at(x, y)[1] > 240 ? 1 : 0;
  }
  EXPECT_GT(white, 40) << "no title";
}

}  // namespace

#endif  // DESKTOP_BINARY
