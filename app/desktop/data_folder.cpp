/*
 * Works out the user's data folder and creates it. dataFolderFor() only builds the path from the
 * values it is given, while userDataFolder() reads the environment and touches the disk.
 */
#include "app/desktop/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace desktop {

namespace {
bool absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}
}  // namespace

std::string dataFolderFor(const char* xdgDataHome, const char* home) {
  if (absolute(xdgDataHome)) return std::string(xdgDataHome) + "/" + kGameFolder;
  if (absolute(home)) return std::string(home) + "/.local/share/" + kGameFolder;
  return {};
}

std::string userDataFolder(std::string* error) {
  const std::string folder = dataFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    if (error != nullptr) {
      *error = "no data folder: neither XDG_DATA_HOME nor HOME is set to an absolute folder";
    }
    return {};
  }
  std::error_code ec;
  // Makes missing parents too; a folder that already exists is no error, so repeated runs pass.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error != nullptr) *error = "the data folder " + folder + " cannot be made: " + ec.message();
    return {};
  }
  return folder;
}

}  // namespace desktop
