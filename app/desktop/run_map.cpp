/*
 * Draws one level into a PNG in a fixed order: check the arguments, prepare the level, claim a
 * temporary file, open a window for its GL context, draw, write and rename. Bad input ends with
 * kExitRefused before anything is drawn, and trouble with the display or the drawing ends with
 * kExitFailed. Once the temporary file exists, each failure goes through fail(), which removes it.
 */
#include "app/desktop/run_map.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/desktop/png_file.h"
#include "app/desktop/session.h"
#include "app/desktop/window.h"
#include "app/shared/option_text.h"
#include "app/shared/scene_location.h"
#include "render/level_map.h"

namespace desktop {

namespace {

constexpr const char* kUsage =
    "--map: expected --map LEVEL FILE.png [--scene FILE], LEVEL a level number from 1";

}  // namespace

int runMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  int level = 0;
  std::string scene = shared::defaultScenePath();
  // The count includes "--map" itself: three arguments are the plain form, and five add --scene,
  // accepted only after the file.
  if (args.size() != 3 && !(args.size() == 5 && args[3] == "--scene")) {
    err << "insect-desktop: " << kUsage << "\n";
    return kExitRefused;
  }
  if (!shared::parseWhole(args[1], level) || level < 1) {
    err << "insect-desktop: " << kUsage << ", got " << shared::quoted(args[1]) << "\n";
    return kExitRefused;
  }
  const std::string file = args[2];
  if (args.size() == 5) scene = args[4];
  if (file.empty() || std::filesystem::is_directory(file)) {
    err << "insect-desktop: --map: cannot write " << shared::quoted(file) << ": not a file name\n";
    return kExitRefused;
  }

  render::LevelMapScene map;
  std::string error;
  if (!render::prepareLevelMap(scene, level, kMapWidth, kMapHeight, map, &error)) {
    err << "insect-desktop: --map: " << error << "\n";
    return kExitRefused;
  }
  // Written beside the target and renamed into place, so a failed or interrupted run leaves no
  // half-written picture; made first, so that an unwritable place is found before any drawing.
  const std::string temp = file + ".part-" + std::to_string(::getpid());
  // O_EXCL makes this fail if the name is already taken, so an existing file is never overwritten.
  // The process id keeps simultaneous runs apart. Only the file's existence matters here, as
  // writePng() opens it again by its path.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    err << "insect-desktop: --map: cannot write " << file << ": " << std::strerror(errno) << "\n";
    return kExitRefused;
  }
  ::close(fd);
  auto fail = [&](const std::string& message, int code) {
    std::remove(temp.c_str());
    err << "insect-desktop: " << message << "\n";
    return code;
  };

  if (!displayNamed()) {
    return fail(
        "a map needs a display for its GL context, and none is named (DISPLAY and "
        "WAYLAND_DISPLAY are unset); run it under xvfb-run",
        kExitFailed);
  }
  Window window;
  // The map's size does not come from this small window: drawLevelMap() is given kMapWidth and
  // kMapHeight.
  if (!window.open(WindowRequest{64, 64, false, "Insect Runner level map"}, &error)) {
    return fail(error, kExitFailed);
  }
  std::vector<std::uint8_t> rgb;
  if (!render::drawLevelMap(map, assetsFolder(), kMapWidth, kMapHeight, rgb, &error)) {
    return fail(error, kExitFailed);
  }
  if (!writePng(temp, kMapWidth, kMapHeight, rgb, &error)) return fail(error, kExitFailed);
  // The temporary file is in the target's own folder, so the rename stays on one file system and
  // replaces an older picture in a single step.
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    // The message is built before fail() runs, so errno is read before std::remove() can change
    // it.
    return fail("--map: cannot write " + file + ": " + std::strerror(errno), kExitRefused);
  }
  out << "wrote " << file << ": level " << level << " of " << map.levelCount << ", " << kMapWidth
      << "x" << kMapHeight << "\n";
  return kExitOk;
}

}  // namespace desktop
