#include "platform/int_store.h"

#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/recorder.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
// Makes the rename itself durable: until the folder's entry is on disk, a power cut could bring
// back the old file. Where a folder cannot be opened this way, the rename is all there is.
void syncFolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

std::optional<long long> MemoryIntStore::read(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryIntStore::write(const std::vector<std::pair<std::string, int>>& values) {
  for (const auto& [k, v] : values) values_[k] = v;
  return true;
}

FileIntStore::FileIntStore(std::string path, Warn warn)
    : path_(std::move(path)), warn_(std::move(warn)) {
  loadFile();
}

void FileIntStore::loadFile() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
      warn_("settings file " + path_ + " cannot be read; the stored values read as 0");
      moveAsideBeforeWrite_ = true;
    }
    return;  // A missing file reads all 0.
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const auto parsed = nlohmann::json::parse(buffer.str(), nullptr, false);
  std::string problem;
  if (parsed.is_discarded() || !parsed.is_object()) {
    problem = "is not a JSON object";
  } else {
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
      if (!it->is_number_integer()) {
        problem = "holds a value for \"" + it.key() + "\" that is not a whole number";
        break;
      }
      values_[it.key()] = it->get<long long>();
    }
  }
  if (!problem.empty()) {
    values_.clear();
    moveAsideBeforeWrite_ = true;
    warn_("settings file " + path_ + " " + problem +
          "; the stored values read as 0 and the file will be kept as " + path_ +
          ".corrupt before the next write");
  }
}

std::optional<long long> FileIntStore::read(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool FileIntStore::write(const std::vector<std::pair<std::string, int>>& values) {
  if (moveAsideBeforeWrite_) {
    std::string aside = path_ + ".corrupt";
    for (int i = 1; ::access(aside.c_str(), F_OK) == 0; ++i) {
      aside = path_ + ".corrupt." + std::to_string(i);
    }
    if (std::rename(path_.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
      warn_("cannot keep the damaged settings file as " + aside + ": " + std::strerror(errno) +
            "; nothing was written");
      return false;
    }
    moveAsideBeforeWrite_ = false;
  }
  auto next = values_;
  for (const auto& [k, v] : values) next[k] = v;
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : next) j[k] = v;
  const std::string text = j.dump(2) + "\n";

  const std::string tmp = path_ + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    warn_("cannot write settings file " + tmp + ": " + std::strerror(errno));
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
    warn_("cannot write settings file " + path_ + ": " + std::strerror(errno));
    std::remove(tmp.c_str());
    return false;
  }
  syncFolderOf(path_);
  values_ = std::move(next);
  return true;
}

StoredInts::StoredInts(std::shared_ptr<IntStore> store, Recorder& recorder, Warn warn)
    : store_(std::move(store)), recorder_(&recorder), warn_(std::move(warn)) {}

int StoredInts::get(std::string_view key) {
  const auto v = store_->read(key);
  if (!v) return 0;
  if (*v < 0 || *v > INT_MAX) {
    if (warned_.insert(std::string(key)).second) {
      warn_("stored \"" + std::string(key) + "\" is " + std::to_string(*v) +
            ", which is no level count; it is taken as 0");
    }
    return 0;
  }
  return static_cast<int>(*v);
}

void StoredInts::set(const std::string& key, int value) {
  setMany({{key, value}});
}

void StoredInts::setMany(const std::vector<std::pair<std::string, int>>& values) {
  const bool ok = store_->write(values);
  for (const auto& [k, v] : values) {
    recorder_->record("stored.write", "", {{"key", k}, {"value", v}, {"ok", ok}});
  }
}

}  // namespace platform
