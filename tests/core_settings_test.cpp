// Stored integers in a settings file: missing file and keys read 0, writes replace the file
// whole through a temporary of their own (a failed write leaves the old file as it was, and the
// values live on in memory), a damaged file reads from its last good copy (or 0) with one
// warning and is kept aside before the next write replaces it, and whatever is no regular file
// is never read nor moved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A file that can't be opened gives an empty string rather than an error, because inserting from
// an unopened buffer puts nothing into the stream. Binary mode keeps every byte, so two files can
// be compared exactly.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream closes on return, so a store opened afterwards sees
// the whole text.
void writeAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Gives each test a fresh folder with no settings file in it. A test that needs contents writes
// them with writeAll before it calls open().
class CoreSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters in place, so the pattern must be a
    // mutable string, and it holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "core-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = dir / "settings.json";
  }
  // The mode is put back first, since remove_all could not delete the entries of a folder left at
  // 0555.
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    fs::remove_all(dir);
  }
  // A store over the file, with its own recorder and warnings.
  struct Opened {
    // Members are destroyed in reverse order, so the store and the ints go before the recorder and
    // the warnings list they report to. Keep these two first.
    std::vector<std::string> warnings;
    platform::Recorder recorder;
    std::shared_ptr<FileIntStore> file;
    std::unique_ptr<StoredInts> ints;
  };
  // Store and ints share one warning list, so the counts in the tests cover both layers. Calling
  // it twice gives two independent stores over the same path, which is how a reopen or a second
  // game is played out.
  std::unique_ptr<Opened> open() {
    auto o = std::make_unique<Opened>();
    // The callback keeps a raw pointer into the Opened object. It stays valid when open() returns,
    // because only the unique_ptr moves and not the object.
    auto* w = &o->warnings;
    auto warn = [w](const std::string& m) { w->push_back(m); };
    o->file = std::make_shared<FileIntStore>(file.string(), warn);
    o->ints = std::make_unique<StoredInts>(o->file, o->recorder, warn);
    return o;
  }
  // parse throws on broken JSON, so a test that calls this also fails if the file is damaged.
  nlohmann::json fileJson() { return nlohmann::json::parse(readAll(file)); }
  // The names are sorted because a directory is listed in no fixed order. Comparing the full list
  // also catches leftover temporaries and unexpected copies.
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
  // Reading must not create the file; only a write does.
  EXPECT_FALSE(fs::exists(file));
}

// The inner scope destroys the first store before the second opens, so the values checked below
// can only have come from disk. "Level" is written twice to show that the later 4 replaces 3 while
// "Leveltrash" keeps its 7.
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
  // No temporary left; the last good copy beside the file.
  EXPECT_EQ(filesInDir(), (std::vector<std::string>{"settings.json", "settings.json.bak"}));
  // The copy matches the newest contents, not those before the last write.
  EXPECT_EQ(readAll(file.string() + ".bak"), readAll(file));
  EXPECT_TRUE(s->warnings.empty());
}

TEST_F(CoreSettings, SetManyWritesEveryKeyInOneWrite) {
  // A store that counts its writes.
  struct Counting : platform::IntStore {
    int writes = 0;
    platform::MemoryIntStore values;
    std::optional<long long> read(std::string_view key) const override { return values.read(key); }
    // Counts calls, not pairs, and passes the values on to a memory store so that they can be read
    // back through StoredInts.
    bool write(const std::vector<std::pair<std::string, int>>& v) override {
      ++writes;
      return values.write(v);
    }
  };
  auto counting = std::make_shared<Counting>();
  platform::Recorder recorder;
  StoredInts ints(counting, recorder, [](const std::string&) {});
  ints.setMany({{"Level", 2}, {"Leveltrash", 5}});
  // Two keys, one call: a write that failed between the keys could otherwise leave half of the set
  // stored. The recorder still gets one event for each key, in the order given.
  EXPECT_EQ(counting->writes, 1);
  EXPECT_EQ(ints.get("Level"), 2);
  EXPECT_EQ(ints.get("Leveltrash"), 5);
  const auto events = recorder.named("stored.write");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].data["key"], "Level");
  EXPECT_EQ(events[1].data["key"], "Leveltrash");
  EXPECT_EQ(events[1].data["value"], 5);

  // The same set again through a real file, where both keys must arrive.
  auto s = open();
  s->ints->setMany({{"Level", 2}, {"Leveltrash", 5}});
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 2}, {"Leveltrash", 5}}));
}

TEST_F(CoreSettings, FailedWriteLeavesTheOldFileAndKeepsTheNewValuesInMemory) {
  writeAll(file, R"({"Level": 2})");
  const std::string before = readAll(file);
  auto s = open();
  // The folder is swapped for a plain file, so nothing can be created in it, even by root.
  const fs::path moved = dir.string() + ".moved";
  fs::rename(dir, moved);
  // With a plain file under the folder's name, every path below it fails to resolve. The order on
  // the way back matters too: the plain file has to go before the folder can take its name again.
  writeAll(dir, "in the way");
  s->ints->set("Level", 9);
  fs::remove(dir);
  fs::rename(moved, dir);

  EXPECT_EQ(readAll(file), before);
  // The player plays on with the new value.
  EXPECT_EQ(s->ints->get("Level"), 9);
  EXPECT_TRUE(s->ints->writeFailed());
  // The damage-free file gives no warning when opened, so this one belongs to the failed write.
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find("settings.json"), std::string::npos) << s->warnings[0];
  EXPECT_EQ(s->recorder.named("stored.write").at(0).data["ok"], false);

  // Once the disk takes writes again, the value kept in memory goes down with the next one.
  s->ints->set("Leveltrash", 3);
  // Level 9 was never stored by its own write. It appears here because a write puts down all
  // values held in memory, not just the key being set.
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 9}, {"Leveltrash", 3}}));
  EXPECT_EQ(s->recorder.named("stored.write").at(1).data["ok"], true);
}

// Both stores open while there is no file, so neither ever learns the other's key. The last write
// is b's, with 100 + 20 = 120, and it replaces the whole file, so a's Level 20 is gone. Taking
// turns on one path must still produce no failed write and no leftover temporary.
TEST_F(CoreSettings, TwoGamesOnOneFileBothWriteAndTheLastOneWins) {
  auto a = open();
  auto b = open();
  for (int i = 1; i <= 20; ++i) {
    a->ints->set("Level", i);
    b->ints->set("Leveltrash", 100 + i);
  }
  EXPECT_TRUE(a->warnings.empty());
  EXPECT_TRUE(b->warnings.empty());
  for (const auto& e : a->recorder.named("stored.write")) EXPECT_EQ(e.data["ok"], true);
  // Each game writes what it knows; b wrote last.
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Leveltrash", 120}}));
  EXPECT_EQ(filesInDir(), (std::vector<std::string>{"settings.json", "settings.json.bak"}));
}

TEST_F(CoreSettings, TemporariesOfGamesThatCrashedAreRemovedAtStart) {
  writeAll(file, R"({"Level": 4})");
  writeAll(file.string() + ".tmp", "left by an older build");
  // The first number in the name is a process id, here one larger than Linux hands out, so no
  // running process can own the file.
  writeAll(file.string() + ".tmp.999999999.0", "left by a crash");
  // The test's own process id is certain to be alive, so this temporary counts as in use and must
  // survive the cleanup.
  const std::string running = file.string() + ".tmp." + std::to_string(::getpid()) + ".7";
  writeAll(running, "being written by a game still running");
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 4);
  // There is no .bak either: opening and reading a good file does not make a copy.
  EXPECT_EQ(filesInDir(),
            (std::vector<std::string>{"settings.json", fs::path(running).filename()}));
  EXPECT_TRUE(s->warnings.empty());
}

// Mode 0555 still lets the file be read but lets no entry be created or renamed in the folder, so
// the write can't even begin its temporary. The old bytes stay, and the new value lives in memory
// with one warning.
TEST_F(CoreSettings, WriteIntoAReadOnlyFolderFailsCleanly) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
  writeAll(file, R"({"Level": 1})");
  auto s = open();
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  s->ints->set("Level", 5);
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(readAll(file), R"({"Level": 1})");
  EXPECT_EQ(s->ints->get("Level"), 5);
  EXPECT_EQ(s->warnings.size(), 1u);
}

class CoreSettingsDamaged : public CoreSettings,
                            public ::testing::WithParamInterface<const char*> {};

// Three reads of a damaged file give one warning between them. The first write then moves the
// damaged bytes aside and starts a new file from the single known key.
TEST_P(CoreSettingsDamaged, ReadsZeroWithOneWarningAndIsKeptAsideBeforeTheNextWrite) {
  const std::string damaged = GetParam();
  writeAll(file, damaged);
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 0);
  EXPECT_EQ(s->ints->get("Leveltrash"), 0);
  EXPECT_EQ(s->ints->get("Level"), 0);
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find(file.string()), std::string::npos) << s->warnings[0];
  // The space after the name matters: without it a warning about .corrupt.1 would match as well.
  EXPECT_NE(s->warnings[0].find(file.string() + ".corrupt "), std::string::npos) << s->warnings[0];
  // Nothing moves until the game writes.
  EXPECT_EQ(readAll(file), damaged);

  s->ints->set("Level", 1);
  EXPECT_EQ(readAll(file.string() + ".corrupt"), damaged);
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 1}}));
  // The second write finds a good file, so nothing more is set aside and the list below holds a
  // single .corrupt.
  s->ints->set("Leveltrash", 2);
  EXPECT_EQ(filesInDir(), (std::vector<std::string>{"settings.json", "settings.json.bak",
                                                    "settings.json.corrupt"}));
  EXPECT_EQ(s->warnings.size(), 1u);
}

// One bad entry condemns the whole file: with a nested object beside it, even the good Level 2
// reads as 0. Fractions, strings, booleans and null count as damage, as does 1e400, which no
// double can hold. Whole numbers out of range do not, and have a test of their own below.
INSTANTIATE_TEST_SUITE_P(CoreTable, CoreSettingsDamaged,
                         ::testing::Values("", "garbage", "{\"Level\": 3", "[1, 2]", "7",
                                           "\"Level\"", "{\"Level\": \"3\"}", "{\"Level\": 1.5}",
                                           "{\"Level\": 2, \"x\": {}}", "{\"Level\": null}",
                                           "{\"Level\": 1e400}", "{\"Level\": true}",
                                           "\xff\xfe{}"));

// The first round sets its damage aside as .corrupt and leaves a good .bak with Level 1. The
// second damage is then read from that copy as 1 instead of 0, and since .corrupt is taken, its
// bytes go to .corrupt.1.
TEST_F(CoreSettings, ADamagedFileIsRecoveredFromItsLastGoodCopy) {
  writeAll(file, "first damage");
  open()->ints->set("Level", 1);
  writeAll(file, "second damage");
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 1);
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find(file.string() + ".bak"), std::string::npos) << s->warnings[0];
  // The name the warning gives is where the bytes go.
  EXPECT_NE(s->warnings[0].find(file.string() + ".corrupt.1 "), std::string::npos)
      << s->warnings[0];
  s->ints->set("Level", 2);
  EXPECT_EQ(readAll(file.string() + ".corrupt"), "first damage");
  EXPECT_EQ(readAll(file.string() + ".corrupt.1"), "second damage");
  EXPECT_EQ(fileJson(), (nlohmann::json{{"Level", 2}}));
}

// With both files damaged there is nothing to recover from, so the value is 0, and the two
// failures still make one warning.
TEST_F(CoreSettings, ADamagedCopyToo) {
  writeAll(file, "damage");
  writeAll(file.string() + ".bak", "{\"Level\": ");
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 0);
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find("read as 0"), std::string::npos) << s->warnings[0];
}

TEST_F(CoreSettings, TheWarningNamesTheFileActuallyKeptAside) {
  writeAll(file, "damage");
  auto s = open();
  ASSERT_EQ(s->ints->get("Level"), 0);
  // Another game took the name in the meantime.
  writeAll(file.string() + ".corrupt", "someone else's");
  // The free name is looked for again at the time of the write. As .corrupt is now taken, the
  // bytes go to .corrupt.1, and a second warning corrects the name.
  s->ints->set("Level", 1);
  EXPECT_EQ(readAll(file.string() + ".corrupt"), "someone else's");
  EXPECT_EQ(readAll(file.string() + ".corrupt.1"), "damage");
  ASSERT_EQ(s->warnings.size(), 2u);
  EXPECT_NE(s->warnings[1].find(file.string() + ".corrupt.1"), std::string::npos) << s->warnings[1];
}

TEST_F(CoreSettings, AFileOverOneMegabyteIsNotReadAsSettings) {
  // The padding makes valid JSON that is 12 bytes over the limit, so only the size check can turn
  // it away. Without that check Level would read 3.
  writeAll(file, "{\"Level\": 3" + std::string(FileIntStore::kMaxFileSize, ' ') + "}");
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 0);
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find("larger than 1 MB"), std::string::npos) << s->warnings[0];
}

// What stands at the settings path is no file the game made: never read, moved or replaced.
struct NotAFileCase {
  const char* name;
  const char* kind;  // as the warning says it
  // Creates the thing at the settings path before the store is opened.
  std::function<void(const fs::path&)> make;
};

class CoreSettingsNotAFile : public CoreSettings,
                             public ::testing::WithParamInterface<NotAFileCase> {};

// Unlike a damaged file, this is not set aside to make room: the write is refused and the value
// stays in memory only. The folder listing proves that no .corrupt, .bak or temporary appeared,
// and the refused write adds no second warning.
TEST_P(CoreSettingsNotAFile, IsRefusedReadsZeroAndIsLeftAlone) {
  GetParam().make(file);
  auto s = open();
  EXPECT_EQ(s->ints->get("Level"), 0);
  ASSERT_EQ(s->warnings.size(), 1u);
  EXPECT_NE(s->warnings[0].find(GetParam().kind), std::string::npos) << s->warnings[0];
  s->ints->set("Level", 3);
  EXPECT_EQ(s->recorder.named("stored.write").at(0).data["ok"], false);
  EXPECT_EQ(s->ints->get("Level"), 3);  // in memory
  EXPECT_EQ(filesInDir(), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(s->warnings.size(), 1u);
}

// The device case goes through a symbolic link, so the kind has to be that of the link's target.
// The last argument names the tests after the cases, and gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    CoreTable, CoreSettingsNotAFile,
    ::testing::Values(
        NotAFileCase{"folder", "a folder", [](const fs::path& p) { fs::create_directory(p); }},
        // Opening a pipe for reading would wait for a writer for ever.
        NotAFileCase{"pipe", "a pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
        // Reading /dev/zero never ends.
        NotAFileCase{"device", "a device",
                     [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }}),
    [](const ::testing::TestParamInfo<NotAFileCase>& p) { return std::string(p.param.name); });

TEST_F(CoreSettings, OpeningWarningsWaitForTheGameWhenNoOneListensAtOnce) {
  writeAll(file, "damage");
  platform::Recorder recorder;
  std::vector<std::string> said;
  // Built without a callback, the store has nobody to tell about the damage it finds. The warning
  // is handed on through the callback of StoredInts at the first get, and only once.
  auto store = std::make_shared<FileIntStore>(file.string());
  StoredInts ints(store, recorder, [&said](const std::string& m) { said.push_back(m); });
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(ints.get("Level"), 0);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(file.string()), std::string::npos);
  EXPECT_EQ(ints.get("Leveltrash"), 0);
  EXPECT_EQ(said.size(), 1u);
}

// Both numbers are valid JSON integers, so the file is not damaged and opening it is silent. The
// range is checked key by key on reading: -4 is below zero and 99999999999 exceeds a 32-bit int,
// while Good still reads 6. Level is read twice but warns once, which makes two warnings in all.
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
