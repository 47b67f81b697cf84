/*
 * Turns script text into a time-ordered list of actions and a list of errors. loadInputScript
 * reads the whole file and hands its text to parseInputScript, which cuts it at newlines and feeds
 * each piece to one LineParser. The parser carries the last accepted time from line to line, so it
 * must see the lines in file order. A bad line adds one error and no action, and parsing goes on,
 * so a single pass reports every bad line.
 */
#include "app/sim/input_script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// The words are views into `line`, so they last only as long as its text does.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    // Trailing blanks leave j equal to i at the end of the line; without the test they would add
    // an empty word.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word must be one finite number: "1.5x" stops short of the end, and "inf" and "nan",
// which from_chars reads, fail isfinite. `out` may have changed even when the result is false.
bool number(std::string_view text, double& out) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

std::string quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

std::string wordCount(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " word" : " words");
}

std::string pixels(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

class LineParser {
 public:
  LineParser(const std::string& file, platform::Vec2 screen, ParsedScript& out)
      : file_(file), screen_(screen), out_(out) {}

  void parse(int lineNumber, std::string_view line) {
    line_ = lineNumber;
    // Cutting the comment first lets one follow an action on the same line.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    // A file with CRLF line ends still has its '\r' here. words() splits at spaces and tabs only,
    // so it would stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return;

    ScriptAction action;
    action.line = lineNumber;
    if (!number(w[0], action.time) || action.time < 0.0) {
      fail("expected a time in seconds (a number of at least 0) to start the line, got " +
           quoted(w[0]));
      return;
    }
    // Equal times pass, so several actions may share one time.
    if (action.time < lastTime_) {
      fail("the time " + pixels(action.time) + " is before the previous action's time " +
           pixels(lastTime_) + "; times must not decrease");
      return;
    }
    if (w.size() < 2) {
      fail("expected an action after the time: \"tap X Y\" or \"press NAME\"");
      return;
    }
    if (w[1] == "tap") {
      if (!tap(w, action)) return;
    } else if (w[1] == "press") {
      if (w.size() != 3) {
        fail("expected \"press NAME\" with one control name, got " + wordCount(w.size() - 2) +
             " after \"press\"");
        return;
      }
      action.kind = ScriptAction::Kind::Press;
      action.control = std::string(w[2]);
    } else {
      fail("expected the action \"tap\" or \"press\" after the time, got " + quoted(w[1]));
      return;
    }
    // Only an accepted line moves the time on: after a refused "9 tpa 1 1", a line at 2 s is still
    // in order.
    lastTime_ = action.time;
    out_.script.actions.push_back(std::move(action));
  }

 private:
  bool tap(const std::vector<std::string_view>& w, ScriptAction& action) {
    if (w.size() != 4) {
      fail("expected \"tap X Y\" with two pixel coordinates, got " + wordCount(w.size() - 2) +
           " after \"tap\"");
      return false;
    }
    double x = 0.0;
    double y = 0.0;
    if (!number(w[2], x) || !number(w[3], y)) {
      fail("expected \"tap X Y\" with X and Y numbers of pixels, got " + quoted(w[2]) + " " +
           quoted(w[3]));
      return false;
    }
    const double width = screen_.x;
    const double height = screen_.y;
    // The far edges are outside: on a screen 1080 wide, X 1079 passes and 1080 is refused.
    if (x < 0.0 || x >= width || y < 0.0 || y >= height) {
      fail("the point (" + pixels(x) + ", " + pixels(y) +
           ") is outside the screen: expected X from 0 to below " + pixels(width) +
           " and Y from 0 to below " + pixels(height));
      return false;
    }
    action.kind = ScriptAction::Kind::Tap;
    action.position = platform::Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
  }

  void fail(const std::string& message) {
    out_.errors.push_back(file_ + ":" + std::to_string(line_) + ": " + message);
  }

  // A reference, like out_: the file name and the result must outlive the parser.
  const std::string& file_;
  platform::Vec2 screen_;
  ParsedScript& out_;
  int line_ = 0;
  double lastTime_ = 0.0;
};

}  // namespace

ParsedScript parseInputScript(std::string_view text, const std::string& file,
                              platform::Vec2 screenSize) {
  ParsedScript out;
  out.script.file = file;
  LineParser parser(file, screenSize, out);
  int lineNumber = 0;
  std::size_t start = 0;
  // With <=, an empty text or the end after a last newline still goes through as one empty line,
  // which parse() ignores.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    parser.parse(++lineNumber, text.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

ParsedScript loadInputScript(const std::string& path, platform::Vec2 screenSize) {
  // Binary mode keeps the bytes as they are on every platform; parse() removes the '\r' itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ParsedScript out;
    out.script.file = path;
    out.errors.push_back(path + ": the input script cannot be opened");
    return out;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return parseInputScript(buffer.str(), path, screenSize);
}

}  // namespace sim
