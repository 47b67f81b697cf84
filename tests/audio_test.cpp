// The sounds: every one the feedback table names decodes from its committed file, broken files
// are refused with their name, and a window run with no audio device warns once and plays on.
#include <gtest/gtest.h>

#if defined(INSECT_HAVE_AUDIO)

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "app/audio/sound_clip.h"
#include "app/presentation/feedback_table.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> wav(int channels, const std::vector<std::int16_t>& samples) {
  auto put32 = [](std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [](std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
  put32(b, 36 + bytes);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  put32(b, 16);
  put16(b, 1);
  put16(b, static_cast<std::uint16_t>(channels));
  put32(b, 22050);
  put32(b, static_cast<std::uint32_t>(22050 * 2 * channels));
  put16(b, static_cast<std::uint16_t>(2 * channels));
  put16(b, 16);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  put32(b, bytes);
  for (auto s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

TEST(Sounds, EverySoundOfTheTableDecodesFromItsFile) {
  for (int i = 1; i < presentation::kSoundCount; ++i) {
    const auto sound = static_cast<presentation::Sound>(i);
    const std::string stem(presentation::soundName(sound));
    audio::SoundClip clip;
    std::string error;
    ASSERT_TRUE(audio::loadSound(SOUNDS_DIR, stem, clip, &error)) << error;
    EXPECT_EQ(clip.sampleRate, 22050) << stem;
    const double seconds = static_cast<double>(clip.samples.size()) / clip.sampleRate;
    if (sound == presentation::Sound::Music) {
      EXPECT_GT(seconds, 4.0) << "the music loop is too short to loop unnoticed";
    } else {
      EXPECT_GT(seconds, 0.02) << stem;
      EXPECT_LT(seconds, 2.0) << stem << " is long for an effect";
    }
    int peak = 0;
    for (auto s : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 8000) << stem << " is (nearly) silent";
  }
}

TEST(Sounds, StereoIsMixedDownToMono) {
  audio::SoundClip clip;
  std::string error;
  ASSERT_TRUE(audio::decodeSound(wav(2, {1000, 3000, -2000, -4000}), "two.wav", clip, &error))
      << error;
  EXPECT_EQ(clip.samples, (std::vector<std::int16_t>{2000, -3000}));
}

TEST(Sounds, BrokenFilesAreRefusedByName) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  std::vector<std::uint8_t> truncated = wav(1, {1, 2, 3, 4});
  truncated.resize(truncated.size() - 4);
  std::vector<std::uint8_t> eightBit = wav(1, {1, 2});
  eightBit[34] = 8;
  std::vector<std::uint8_t> badOgg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3, 4};
  const std::vector<Case> cases = {
      {"no sound at all", {'h', 'e', 'l', 'l', 'o'}, "neither a WAV nor an Ogg Vorbis file"},
      {"a chunk past the end", truncated, "runs past the file's end"},
      {"8-bit samples", eightBit, "16-bit"},
      {"an empty data chunk", wav(1, {}), "no samples"},
      {"a broken Ogg stream", badOgg, "cannot be decoded"},
  };
  for (const Case& c : cases) {
    audio::SoundClip clip;
    std::string error;
    EXPECT_FALSE(audio::decodeSound(c.bytes, "x/bad.wav", clip, &error)) << c.what;
    EXPECT_NE(error.find("x/bad.wav"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  audio::SoundClip clip;
  std::string error;
  EXPECT_FALSE(audio::loadSound(SOUNDS_DIR, "no-such-sound", clip, &error));
  EXPECT_NE(error.find("no-such-sound.ogg (or .wav) is missing"), std::string::npos) << error;
}

TEST(Sounds, TheCommittedFilesAreWhatTheToolMakes) {
  if (std::system("command -v oggenc >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "oggenc (Debian package vorbis-tools) or python3 is not installed";
  }
  const std::string command =
      "python3 '" + std::string(ASSETS_DIR) + "/../tools/make_sounds.py' --check";
  EXPECT_EQ(std::system(command.c_str()), 0)
      << "assets/sounds is out of date: run python3 tools/make_sounds.py and commit the files";
}

#if defined(DESKTOP_BINARY)
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DesktopAudio, AWindowWithNoAudioDeviceWarnsOnceAndPlaysOn) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  }
  const fs::path dir = fs::temp_directory_path() / ("desktop-audio-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path err = dir / "err.txt";
  // ALSOFT_DRIVERS names no backend that exists, so no device opens even where one is.
  const std::string command = "ALSOFT_DRIVERS=none xvfb-run -a -s '-screen 0 640x480x24' '" +
                              std::string(DESKTOP_BINARY) + "' --frames 90 --settings '" +
                              (dir / "settings.json").string() + "' >/dev/null 2>'" + err.string() +
                              "'";
  int code = -1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    code = std::system(command.c_str());
    if (code == 0 || readFile(err).find("Xvfb failed to start") == std::string::npos) break;
  }
  const std::string said = readFile(err);
  EXPECT_EQ(code, 0) << said;
  EXPECT_EQ(said, "warning: no audio device: the game plays without sound\n");
  // The game itself ran: its level started and was logged.
  EXPECT_NE(readFile(dir / "analytics.jsonl").find("game_started"), std::string::npos);
  fs::remove_all(dir);
}

// Red pixels of the mute control's cross, in a 540x960 picture of the start view.
int redCrossPixels(const fs::path& png) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (data == nullptr) return -1;
  int red = 0;
  for (int y = 30; y < 85; ++y) {
    for (int x = 465; x < 520; ++x) {
      const stbi_uc* p = data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x)) *
                                    3;
      if (p[0] > 200 && p[1] < 140 && p[2] < 140) ++red;
    }
  }
  stbi_image_free(data);
  return red;
}

TEST(DesktopAudio, TheMuteChoiceIsReadFromTheSettingsUnderItsOwnKey) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  }
  const fs::path dir = fs::temp_directory_path() / ("desktop-mute-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "muted.json") << R"({"Level": 0, "Muted": 1})";
  std::ofstream(dir / "sound.json") << R"({"Level": 0})";
  for (const char* name : {"muted", "sound"}) {
    const std::string command = "xvfb-run -a -s '-screen 0 640x480x24' '" +
                                std::string(DESKTOP_BINARY) + "' --screenshot '" +
                                (dir / name).string() + ".png' --frames 20 --settings '" +
                                (dir / name).string() + ".json' >/dev/null 2>&1";
    int code = -1;
    for (int attempt = 0; attempt < 4 && code != 0; ++attempt) code = std::system(command.c_str());
    ASSERT_EQ(code, 0) << command;
  }
  EXPECT_GT(redCrossPixels(dir / "muted.png"), 20) << "the control should show muted";
  EXPECT_EQ(redCrossPixels(dir / "sound.png"), 0) << "the control should show sound on";
  fs::remove_all(dir);
}
#endif

}  // namespace

#endif  // INSECT_HAVE_AUDIO
