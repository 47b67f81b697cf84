// The trace: every event the recorder sees, one JSON line each (see docs/trace-format.md), written
// to a file or to standard output as the run goes.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "platform/recorder.h"

namespace sim {

class TraceWriter {
 public:
  // Opens the destination ("-" is standard output); on failure, `error` says why and the result
  // is empty.
  static std::unique_ptr<TraceWriter> open(const std::string& path, std::string& error);

  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Writes every later event of this recorder. The writer must outlive the recording.
  void attach(platform::Recorder& recorder);
  void write(const platform::Event& event);
  // Flushes; false, with `error` set, when some of the trace could not be written.
  bool finish(std::string& error);

 private:
  TraceWriter(std::string path, std::unique_ptr<std::ofstream> file);

  std::string path_;
  std::unique_ptr<std::ofstream> file_;  // none for standard output
  std::ostream* out_;
};

}  // namespace sim
