// Stored integers in a settings file: missing file and keys read 0, writes replace the file
// whole through a temporary (a failed write leaves the old file as it was), and a damaged file
// reads 0 with one warning and is kept aside before the next write replaces it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/int_store.h"
#include "platform/recorder.h"

namespace fs = std::filesystem;
using platform::FileIntStore;
using platform::StoredInts;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class CoreSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "core-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = dir / "settings.json";
  }
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  }
  // A store over the file, with its own recorder and warnings.
  struct Opened {
    std::vector<std::string> warnings;
    platform::Recorder recorder;
    std::shared_ptr<FileIntStore> file;
    std::unique_ptr<StoredInts> ints;
  };
  std::unique_ptr<Opened> open() {
    auto o = std::make_unique<Opened>();
    auto* w = &o->warnings;
    auto warn = [w](const std::string& m) { w->push_back(m); };
    o->file = std::make_shared<FileIntStore>(file.string(), warn);
    o->ints = std::make_unique<StoredInts>(o->file, o->recorder, warn);
    return o;
  }
  nlohmann::json fileJson() { return nlohmann::json::parse(readAll(file)); }
  std::vector<std::string> filesInDir() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  fs::path file;
};

TEST_F(CoreSettings, MissingFileAndMissingKeysReadZeroWithoutWarning) {
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 0);
  EXPECT_EQ(s->ints->get("Leveltrash"), 0);
  EXPECT_TRUE(s->warnings.empty());
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(CoreSettings, WrittenValuesSurviveAReopenAndKeepTheOtherKeys) {
  {
    auto s = open();
    s->ints->set("Level", 3);
    s->ints->set("Leveltrash", 7);
    s->ints->set("Level", 4);
  }
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 4);
  EXPECT_EQ(s->ints->get("Leveltrash"), 7);
  EXPECT_EQ(s->ints->get("Other"), 0);
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 4}, {"Leveltrash", 7}}));
  EXPECT_EQ(filesInDir(), std::vector<std::string>{"settings.json"});  // no temporary left
  EXPECT_TRUE(s->warnings.empty());
}

TEST_F(CoreSettings, SetManyWritesEveryKeyInOneWrite) {
  // A store that counts its writes.
  struct Counting : platform::IntStore {
    int writes = 0;
    platform::MemoryIntStore values;
    std::optional<long long> read(std::string_view key) const override { return values.read(key); }
    bool write(const std::vector<std::pair<std::string, int>>& v) override {
      ++writes;
      return values.write(v);
    }
  };
  auto counting = std::make_shared<Counting>();
  platform::Recorder recorder;
  StoredInts ints(counting, recorder, [](const std::string&) {});
  ints.setMany({{"Level", 2}, {"Leveltrash", 5}});
  EXPECT_EQ(counting->writes, 1);
  EXPECT_EQ(ints.get("Level"), 2);
  EXPECT_EQ(ints.get("Leveltrash"), 5);
  const auto events = recorder.named("stored.write");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].data["key"], "Level");
  EXPECT_EQ(events[1].data["key"], "Leveltrash");
  EXPECT_EQ(events[1].data["value"], 5);

  auto s = open();
  s->ints->setMany({{"Level", 2}, {"Leveltrash", 5}});
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 2}, {"Leveltrash", 5}}));
}

TEST_F(CoreSettings, FailedWriteLeavesTheOldFileAndValues) {
  writeAll(file, R"({"Level": 2})");
  const std::string before = readAll(file);
  auto s = open();
  // The temporary cannot be created where a folder stands in its place, even for root.
  fs::create_directory(file.string() + ".tmp");
  s->ints->set("Level", 9);
  EXPECT_EQ(readAll(file), before);
  EXPECT_EQ(s->ints->get("Level"), 2);
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find("settings.json"), std::string::npos) << s->warnings[0];
  EXPECT_EQ(s->recorder.named("stored.write").at(0).data["ok"], false);

  fs::remove(file.string() + ".tmp");
  s->ints->set("Level", 9);
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 9}}));
}

TEST_F(CoreSettings, WriteIntoAReadOnlyFolderFailsCleanly) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
  writeAll(file, R"({"Level": 1})");
  auto s = open();
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  s->ints->set("Level", 5);
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(readAll(file), R"({"Level": 1})");
  EXPECT_EQ(s->ints->get("Level"), 1);
  EXPECT_EQ(s->warnings.size(), 1u);
}

class CoreSettingsDamaged : public CoreSettings,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(CoreSettingsDamaged, ReadsZeroWithOneWarningAndIsKeptAsideBeforeTheNextWrite) {
  const std::string damaged = GetParam();
  writeAll(file, damaged);
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 0);
  EXPECT_EQ(s->ints->get("Leveltrash"), 0);
  EXPECT_EQ(s->ints->get("Level"), 0);
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find(file.string()), std::string::npos) << s->warnings[0];
  // Nothing moves until the game writes.
  EXPECT_EQ(readAll(file), damaged);

  s->ints->set("Level", 1);
  EXPECT_EQ(readAll(file.string() + ".corrupt"), damaged);
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 1}}));
  s->ints->set("Leveltrash", 2);
  EXPECT_EQ(filesInDir(), (std::vector<std::string>{"settings.json", "settings.json.corrupt"}));
  EXPECT_EQ(s->warnings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CoreTable, CoreSettingsDamaged,
                         ::testing::Values("", "garbage", "{\"Level\": 3", "[1, 2]", "7",
                                           "\"Level\"", "{\"Level\": \"3\"}", "{\"Level\": 1.5}",
                                           "{\"Level\": 2, \"x\": {}}", "{\"Level\": null}",
                                           "{\"Level\": 1e400}", "{\"Level\": true}",
                                           "\xff\xfe{}"));

TEST_F(CoreSettings, ASecondDamagedFileIsKeptBesideTheFirst) {
  writeAll(file, "first damage");
  open()->ints->set("Level", 1);
  writeAll(file, "second damage");
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 0);
  s->ints->set("Level", 2);
  EXPECT_EQ(readAll(file.string() + ".corrupt"), "first damage");
  EXPECT_EQ(readAll(file.string() + ".corrupt.1"), "second damage");
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 2}}));
}

TEST_F(CoreSettings, ValueOutOfRangeReadsZeroWithOneWarningPerKey) {
  writeAll(file, R"({"Level": -4, "Leveltrash": 99999999999, "Good": 6})");
  auto s = open();
  EXPECT_TRUE(s->warnings.empty());
  EXPECT_EQ(s->ints->get("Level"), 0);
  EXPECT_EQ(s->ints->get("Level"), 0);
  EXPECT_EQ(s->ints->get("Leveltrash"), 0);
  EXPECT_EQ(s->ints->get("Good"), 6);
  EXPECT_EQ(s->warnings.size(), 2u);
}

}  // namespace
