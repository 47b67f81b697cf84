// insect-desktop's command line and surroundings: bad options, scripts and scenes refused with
// exit code 2 before any window opens; no display said in one line that names the other ways to
// play; and, in a window under Xvfb, the stored counters read from and the analytics calls
// appended to the user's data folder ($XDG_DATA_HOME, else ~/.local/share, or beside --settings).
#include <gtest/gtest.h>

#include "tests/test_files.h"

#ifdef DESKTOP_BINARY

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

using Result = testing_support::ProcessResult;
using testing_support::lines;
using testing_support::readFile;

std::string quote(const std::string& s) {
  return "'" + s + "'";
}

// "2025-01-31T18:02:11Z": a UTC time to the second.
bool isUtcStamp(const std::string& s) {
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
  if (s.size() != shape.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i]) return false;
  }
  return true;
}

bool haveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

class DesktopCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("desktop-cli-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the binary with `args` (already quoted), `env` prefixing it (as for env(1)).
  Result run(const std::string& env, const std::string& args, bool underXvfb = false) {
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const std::string program = underXvfb ? "xvfb-run -a -s '-screen 0 1280x1024x24' " : "";
    const std::string command = "env " + env + " " + program + quote(DESKTOP_BINARY) + " " + args +
                                " >" + quote(out.string()) + " 2>" + quote(err.string());
    Result r;
    // Parallel tests may pick the same free display number; xvfb-run then fails to start.
    for (int attempt = 0; attempt < 4; ++attempt) {
      const int status = std::system(command.c_str());
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      r.out = readFile(out);
      r.err = readFile(err);
      if (!underXvfb || r.err.find("Xvfb failed to start") == std::string::npos) break;
    }
    return r;
  }

  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }

  fs::path dir;
};

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;  // "@script" and "@scene" stand for the files below
  const char* expected;           // a part of the one line
};

const RefusalCase kRefusals[] = {
    {"frames zero", {"--frames", "0"}, "insect-desktop: --frames: expected a whole number"},
    {"frames not a number", {"--frames", "ten"}, "--frames: expected a whole number"},
    {"screenshot without frames", {"--screenshot", "x.png"}, "--screenshot needs --frames"},
    {"unknown option", {"--fps", "30"}, "unknown option \"--fps\""},
    {"bad screen", {"--screen", "0x5"}, "--screen: expected WIDTHxHEIGHT"},
    {"screen too large", {"--screen", "9000x100"}, "--screen: expected WIDTHxHEIGHT"},
    {"negative seed", {"--seed", "-1"}, "--seed: expected a whole number"},
    {"missing value", {"--frames"}, "--frames: a value must follow it"},
    {"option twice", {"--frames", "3", "--frames", "4"}, "--frames: given more than once"},
    {"bad script line", {"--input", "@script"}, "script.txt:2: expected the action"},
    {"tap outside the screen",
     {"--screen", "100x100", "--input", "@outside"},
     "outside the screen"},
    {"broken scene", {"--scene", "@scene"}, "error: "},
};

TEST_F(DesktopCommandLine, RefusesWhatItCannotUseWithOneLineAndCode2BeforeAnyWindow) {
  const fs::path script = write("script.txt", "0.5 tap 10 10\n1.0 jump\n");
  const fs::path outside = write("outside.txt", "0.5 tap 200 10\n");
  const fs::path scene =
      write("scene.json", R"({"objects": [{"id": "a", "components": [{"type": "NoSuchType"}]}]})");
  for (const auto& c : kRefusals) {
    std::string args;
    for (const auto& a : c.args) {
      const std::string value = a == "@script"    ? script.string()
                                : a == "@outside" ? outside.string()
                                : a == "@scene"   ? scene.string()
                                                  : a;
      args += " " + quote(value);
    }
    // No display at all: a refusal must come before any attempt to open a window.
    const Result r = run("-u DISPLAY -u WAYLAND_DISPLAY", args);
    EXPECT_EQ(r.code, 2) << c.name << "\n" << r.err;
    const auto errLines = lines(r.err);
    ASSERT_EQ(errLines.size(), 1u) << c.name << "\n" << r.err;
    EXPECT_NE(errLines[0].find(c.expected), std::string::npos) << c.name << ": " << errLines[0];
    EXPECT_TRUE(r.out.empty()) << c.name;
  }
}

TEST_F(DesktopCommandLine, WithoutADisplayItSaysSoInOneLineNamingWebAndSim) {
  struct Case {
    const char* env;
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY", "", "./play --web"},
      // A display that is named but not there: the window cannot open.
      {"-u WAYLAND_DISPLAY DISPLAY=:9731", "", "./play --web"},
      {"-u DISPLAY -u WAYLAND_DISPLAY", "--screenshot x.png --frames 2", "xvfb-run"},
  };
  for (const auto& c : cases) {
    const Result r = run(c.env, c.args);
    EXPECT_EQ(r.code, 1) << c.env << " " << c.args << "\n" << r.err;
    const auto errLines = lines(r.err);
    ASSERT_EQ(errLines.size(), 1u) << c.env << " " << c.args << "\n" << r.err;
    EXPECT_NE(errLines[0].find(c.expected), std::string::npos) << errLines[0];
    if (std::string(c.args).empty()) {
      EXPECT_NE(errLines[0].find("./play --sim"), std::string::npos) << errLines[0];
    }
  }
  EXPECT_FALSE(fs::exists("x.png"));
}

TEST_F(DesktopCommandLine, WindowKeepsCountersAndAnalyticsInTheUsersDataFolder) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  const std::string root = dir.string();
  struct Case {
    const char* name;
    std::string env;
    std::string args;
    fs::path folder;  // where settings.json and analytics.jsonl are
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", "XDG_DATA_HOME=" + root + "/xdg HOME=" + root + "/home", "",
       dir / "xdg" / "insect-runner"},
      {"HOME when XDG_DATA_HOME is unset", "-u XDG_DATA_HOME HOME=" + root + "/home", "",
       dir / "home" / ".local" / "share" / "insect-runner"},
      {"HOME when XDG_DATA_HOME is relative", "XDG_DATA_HOME=relative HOME=" + root + "/home2", "",
       dir / "home2" / ".local" / "share" / "insect-runner"},
      {"beside --settings", "XDG_DATA_HOME=" + root + "/unused",
       "--settings " + quote(root + "/own/progress.json"), dir / "own"},
  };
  for (const auto& c : cases) {
    // Four completed levels already stored: the level reported at the start is "4".
    const fs::path settings =
        c.folder / (c.args.empty() ? std::string("settings.json") : std::string("progress.json"));
    write(fs::relative(settings, dir).string(), R"({"Level": 4, "Leveltrash": 4})");
    for (std::size_t round = 1; round <= 2; ++round) {
      const Result r = run(c.env, c.args + " --frames 3", true);
      ASSERT_EQ(r.code, 0) << c.name << "\n" << r.err;
      const auto logged = lines(readFile(c.folder / "analytics.jsonl"));
      // Two calls at every load, appended run after run.
      ASSERT_EQ(logged.size(), 2u * round) << c.name;
      for (std::size_t i = logged.size() - 2; i < logged.size(); ++i) {
        const auto line = nlohmann::json::parse(logged[i]);
        EXPECT_EQ(line.at("event"), "game_started") << c.name;
        EXPECT_TRUE(isUtcStamp(line.at("time").get<std::string>())) << logged[i];
      }
      EXPECT_TRUE(nlohmann::json::parse(logged[logged.size() - 2]).at("level").is_null());
      EXPECT_EQ(nlohmann::json::parse(logged.back()).at("level"), "4") << c.name;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "unused" / "insect-runner" / "analytics.jsonl"));
}

}  // namespace

#endif  // DESKTOP_BINARY
