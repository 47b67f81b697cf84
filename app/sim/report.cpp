/*
 * Produces the balance report from runs that are either played now or read back from an earlier
 * JSON. Both paths fill the same info and runs, from which the figures, the page and the new JSON
 * are computed. Refusals come first: names, input, level range and the creation of the temporary
 * files are settled before a level is played for the report. The temporary names sit in two global
 * buffers shared by TempFiles and the signal handler, so an interrupted run can still remove its
 * files.
 */
#include "app/sim/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/sim/progress.h"
#include "app/sim/report_figures.h"
#include "app/sim/report_page.h"
#include "app/sim/report_runs.h"
#include "app/sim/run.h"
#include "app/shared/scene_location.h"
#include "flow/game_types.h"
#include "flow/level_manager.h"
#include "platform/world.h"

namespace sim {

namespace {

// The two files being written, removed if the process is interrupted before they are renamed
// into place. Plain arrays: the signal handler may only use async-signal-safe calls.
char gTempHtml[4096];
// An empty string in either buffer means there is nothing to remove. make() fills one only after
// its file exists, and commit() and discard() empty it again.
char gTempJson[4096];

// Exits with 128 plus the signal number, as shells report it: SIGINT, which is 2, gives 130. _exit
// runs no destructors, so the files are unlinked here.
extern "C" void removeTempsAndExit(int signal) {
  if (gTempHtml[0] != '\0') ::unlink(gTempHtml);
  if (gTempJson[0] != '\0') ::unlink(gTempJson);
  ::_exit(128 + signal);
}

// Call create() before commit(). The names live in the global buffers, not in the object, so only
// one instance may exist at a time. The destructor removes whatever was not renamed and restores
// the default signal actions.
class TempFiles {
 public:
  // Creates both temporary files beside their targets; false with `error` if either cannot be.
  bool create(const std::string& html, const std::string& json, std::string& error) {
    // A folder at the target would not stop the temporary file from being created beside it; the
    // rename would fail only after all the runs.
    for (const std::string& target : {html, json}) {
      if (std::filesystem::is_directory(target)) {
        error = "cannot write " + target + ": it is a folder";
        return false;
      }
    }
    // Staying in the target's folder keeps the rename within one file system. The process id
    // separates reports being written at the same time.
    const std::string suffix = ".part-" + std::to_string(::getpid());
    if (!make(html, html + suffix, gTempHtml, error)) return false;
    if (!make(json, json + suffix, gTempJson, error)) {
      discard();
      return false;
    }
    std::signal(SIGINT, removeTempsAndExit);
    std::signal(SIGTERM, removeTempsAndExit);
    std::signal(SIGHUP, removeTempsAndExit);
    return true;
  }
  // Writes the texts and renames both files into place; false with `error` otherwise.
  bool commit(const std::string& htmlText, const std::string& jsonText, const std::string& html,
              const std::string& json, std::string& error) {
    // Both texts are written out before either rename, so a failed write leaves earlier reports
    // untouched.
    if (!fill(gTempHtml, htmlText, error) || !fill(gTempJson, jsonText, error)) return false;
    // The JSON first: a page never appears without its figures beside it.
    if (std::rename(gTempJson, json.c_str()) != 0) {
      error = "cannot write " + json + ": " + std::strerror(errno);
      return false;
    }
    // The temporary name is gone after the rename, so discard() and the handler must no longer try
    // to unlink it.
    gTempJson[0] = '\0';
    if (std::rename(gTempHtml, html.c_str()) != 0) {
      error = "cannot write " + html + ": " + std::strerror(errno);
      return false;
    }
    gTempHtml[0] = '\0';
    return true;
  }
  void discard() {
    if (gTempHtml[0] != '\0') ::unlink(gTempHtml);
    if (gTempJson[0] != '\0') ::unlink(gTempJson);
    gTempHtml[0] = gTempJson[0] = '\0';
  }
  ~TempFiles() {
    discard();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
  }

 private:
  static bool make(const std::string& target, const std::string& temp, char* slot,
                   std::string& error) {
    // Both buffers have the same size, and >= leaves room for the terminating zero: 4095
    // characters is the longest name that fits.
    if (temp.size() >= sizeof gTempHtml) {
      error = "cannot write " + target + ": the name is too long";
      return false;
    }
    // O_EXCL makes the open fail if the name already exists, so a file that belongs to something
    // else is never truncated or later removed.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = "cannot write " + target + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd);
    std::memcpy(slot, temp.c_str(), temp.size() + 1);
    return true;
  }
  static bool fill(const char* temp, const std::string& text, std::string& error) {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so the check must come after it to catch a write that fails only
    // then, as on a full disk.
    file.close();
    if (!file) {
      error = std::string("cannot write ") + temp;
      return false;
    }
    return true;
  }
};

// Loads the scene into a throwaway world and counts the levels of the first LevelManager found, or
// returns 0 if there is none. Warnings are dropped here.
int sceneLevelCount(const std::shared_ptr<const platform::SceneDescription>& scene) {
  game::registerGameTypes();
  platform::WorldOptions options;
  options.warn = [](const std::string&) {};
  platform::World world(options);
  world.load(scene);
  for (const auto& o : world.objects()) {
    if (const auto* manager = o->getComponent<game::LevelManager>()) {
      return static_cast<int>(manager->Alllevel.size());
    }
  }
  return 0;
}

int workerCount(const Options& o) {
  if (o.jobs) return *o.jobs;
  // hardware_concurrency may return 0 when the number is unknown; one worker is used then.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

std::string reportJsonPath(const std::string& htmlPath) {
  std::filesystem::path p(htmlPath);
  p.replace_extension(".json");
  return p.string();
}

int runReport(const Options& o, std::ostream& out, std::ostream& err) {
  game::registerGameTypes();
  const std::string html = *o.report;
  const std::string json = reportJsonPath(html);
  // A page named "report.json" would map to itself, and both texts would end up under one name.
  if (json == html) {
    err << "insect-sim: --report: give the page's name (like report.html); the JSON is written "
           "beside it as report.json\n";
    return kExitRefused;
  }
  ReportInfo info;
  std::vector<LevelRun> runs;
  std::shared_ptr<const platform::SceneDescription> scene;
  int firstLevel = 0;
  int lastLevel = -1;
  if (o.reportFrom) {
    std::ifstream in(*o.reportFrom, std::ios::binary);
    if (!in) {
      err << "insect-sim: --report-from: cannot read " << *o.reportFrom << "\n";
      return kExitRefused;
    }
    // The input is read whole before anything is renamed, so it may be the same JSON that this
    // report replaces.
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!readReportRuns(text.str(), info, runs, error)) {
      err << "insect-sim: --report-from: " << *o.reportFrom << ": " << error << "\n";
      return kExitRefused;
    }
  } else {
    try {
      scene = platform::loadSceneFile(o.scene ? *o.scene : shared::defaultScenePath());
    } catch (const platform::SceneError& e) {
      for (const auto& p : e.problems()) err << "error: " << p << "\n";
      return kExitRefused;
    }
    const int levels = sceneLevelCount(scene);
    const int first = o.reportFirstLevel.value_or(1);
    const int last = o.reportLastLevel.value_or(levels);
    // Tested before the range, so a scene without levels gets its own message and not one about a
    // level past the end.
    if (levels == 0) {
      err << "insect-sim: the scene has no levels to report on (no LevelManager with levels)\n";
      return kExitRefused;
    }
    if (last > levels) {
      err << "insect-sim: --report-levels: level " << last << " is past the scene's " << levels
          << (levels == 1 ? " level" : " levels") << "\n";
      return kExitRefused;
    }
    info.scene = o.scene ? *o.scene : shared::defaultScenePath();
    info.seeds = o.seeds;
    info.firstSeed = o.seed;
    info.fps = o.fps;
    info.workers = workerCount(o);
    firstLevel = first;
    lastLevel = last;
  }

  // Creating the files now turns an unwritable target into a refusal before the runs are played.
  TempFiles temps;
  std::string error;
  if (!temps.create(html, json, error)) {
    err << "insect-sim: --report: " << error << "\n";
    return kExitRefused;
  }

  // Every level gets the same seeds. Levels 2 to 3 with two seeds from 5 give (2, 5), (2, 6), (3,
  // 5), (3, 6).
  if (!o.reportFrom) {
    std::vector<RunJob> jobs;
    for (int level = firstLevel; level <= lastLevel; ++level) {
      for (int s = 0; s < o.seeds; ++s) {
        jobs.push_back({level, o.seed + static_cast<std::uint64_t>(s)});
      }
    }
    RunSettings settings;
    settings.fps = o.fps;
    settings.screenWidth = o.screenWidth;
    settings.screenHeight = o.screenHeight;
    const auto started = std::chrono::steady_clock::now();
    if (!playAll(scene, jobs, settings, info.workers, runs, error)) {
      err << "insect-sim: --report: " << error << "\n";
      return kExitTraceFailed;
    }
    info.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }

  const std::vector<LevelFigures> figures = levelFigures(runs);
  if (!temps.commit(reportHtml(info, figures), reportJson(info, runs, figures), html, json,
                    error)) {
    err << "insect-sim: --report: " << error << "\n";
    return kExitTraceFailed;
  }
  double simulated = 0.0;
  int won = 0;
  for (const LevelRun& r : runs) {
    simulated += r.seconds;
    won += r.outcome == RunOutcome::Won ? 1 : 0;
  }
  out << "report: " << runs.size() << " runs of " << figures.size() << " levels, " << won
      << " won, " << secondsText(simulated) << " simulated";
  if (info.wallSeconds > 0.0) {
    char rate[64];
    // Simulated time per wall second, shared among the workers: 36000 s simulated in 10 s on 8
    // workers prints 450.
    std::snprintf(rate, sizeof rate, "%.0f", simulated / info.wallSeconds / info.workers);
    out << ", " << secondsText(info.wallSeconds) << " wall on " << info.workers
        << (info.workers == 1 ? " process (" : " processes (") << rate
        << " simulated s per wall s per process)";
  }
  out << "; wrote " << html << " and " << json << std::endl;
  return kExitFinished;
}

}  // namespace sim
