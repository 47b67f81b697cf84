/*
 * Sends recorder events as text lines to one stream, either an owned file or standard output.
 * Stream errors are not checked line by line; they stay in the stream's state until finish() reads
 * it.
 */
#include "app/sim/trace_writer.h"

#include <iostream>

namespace sim {

std::unique_ptr<TraceWriter> TraceWriter::open(const std::string& path, std::string& error) {
  if (path == "-") return std::unique_ptr<TraceWriter>(new TraceWriter(path, nullptr));
  auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*file) {
    error = "--trace: cannot open \"" + path + "\" for writing";
    return nullptr;
  }
  return std::unique_ptr<TraceWriter>(new TraceWriter(path, std::move(file)));
}

// file_ is declared before out_, so out_ is taken from the member that already owns the stream.
TraceWriter::TraceWriter(std::string path, std::unique_ptr<std::ofstream> file)
    : path_(std::move(path)), file_(std::move(file)), out_(file_ ? file_.get() : &std::cout) {}

void TraceWriter::attach(platform::Recorder& recorder) {
  recorder.addSink([this](const platform::Event& e) { write(e); });
}

void TraceWriter::write(const platform::Event& event) {
  *out_ << platform::traceLine(event) << '\n';
}

bool TraceWriter::finish(std::string& error) {
  // Buffered text may fail only when flushed, so the state is tested afterwards.
  out_->flush();
  if (!*out_) {
    error = "the trace could not be written in full to " +
            (path_ == "-" ? std::string("standard output") : "\"" + path_ + "\"");
    return false;
  }
  return true;
}

}  // namespace sim
