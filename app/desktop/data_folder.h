// Where the desktop front end keeps what outlives a run: the stored counters (settings.json) and
// the analytics calls (analytics.jsonl), in the user's data folder as the XDG base directory
// rules place it: $XDG_DATA_HOME/insect-runner, else ~/.local/share/insect-runner.
#pragma once

#include <string>

namespace desktop {

inline constexpr const char* kGameFolder = "insect-runner";

// The folder for these values of $XDG_DATA_HOME and $HOME (either may be null). A relative
// XDG_DATA_HOME is ignored, as the rules say. Empty when neither gives an absolute folder.
[[nodiscard]] std::string dataFolderFor(const char* xdgDataHome, const char* home);

// The folder for this process's environment, created if missing. Empty, with the reason in
// `error`, when there is none or it cannot be made.
[[nodiscard]] std::string userDataFolder(std::string* error);

}  // namespace desktop
