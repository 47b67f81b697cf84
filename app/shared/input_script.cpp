/*
 * Turns an input script's text into a time-ordered list of actions plus a list of error messages.
 * Loading reads the file with a size limit and passes the text on; parsing cuts it into lines and
 * feeds them in order to one LineParser, which carries the last accepted time and the count of
 * refused lines from line to line. A bad line adds an error and no action, and parsing goes on, so
 * one run reports many mistakes. Checking calls against a scene is a separate later step, since
 * parsing knows only the registered types, not the objects.
 */
#include "app/shared/input_script.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/shared/option_text.h"

namespace shared {

namespace {

// A word of a binary file can be as long as the file: messages quote only its start.
constexpr std::size_t kQuotedWordLimit = 40;

// The words are views into the line, so they hold only while its text does. Runs of spaces and
// tabs count as one gap, and a blank line gives no words.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The limit counts bytes, so the cut can split a UTF-8 character; quoted() then writes the stray
// bytes as \xNN.
std::string shortQuoted(std::string_view s) {
  if (s.size() <= kQuotedWordLimit) return shared::quoted(s);
  return shared::quoted(s.substr(0, kQuotedWordLimit)) + " (cut short)";
}

std::string wordCount(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " word" : " words");
}

// The shortest decimal text that reads back as the same double: 1079.99999 stays 1079.99999.
std::string number(double v) {
  char buffer[32];
  // Seventeen significant digits are enough for any double to read back the same, so the loop ends
  // with a faithful text. For 1079.99999, six to eight digits print 1080, and nine are the first
  // to match.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    if (std::strtod(buffer, nullptr) == v) break;
  }
  return buffer;
}

bool wholeArgument(std::string_view text, int& out) {
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
  // The whole text must be used up: "12x" stops at the x and is refused, as is a number outside
  // int's range. The result counts only when this returns true, since "12x" still stores 12.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// One parser serves one script: parse() for the lines in order, then finish() once. It keeps
// references to the file name and the output, so both must outlive it.
class LineParser {
 public:
  LineParser(const std::string& file, platform::Vec2 screen, ParsedScript& out)
      : file_(file), screen_(screen), out_(out) {}

  void parse(int lineNumber, std::string_view line) {
    line_ = lineNumber;
    // The cut comes before the split into words, so a '#' starts a comment even inside a name or
    // an argument.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    // Files are read in binary, so a CRLF line still ends in '\r' here. Words split only at spaces
    // and tabs, so it would otherwise stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return;

    ScriptAction action;
    action.line = lineNumber;
    if (!parseDecimal(w[0], action.time) || action.time < 0.0) {
      fail("expected a time in seconds (a number of at least 0) to start the line, got " +
           shortQuoted(w[0]));
      return;
    }
    // Equal times pass, and such actions keep their order in the file.
    if (action.time < lastTime_) {
      fail("the time " + number(action.time) + " is before the previous action's time " +
           number(lastTime_) + "; times must not decrease");
      return;
    }
    if (w.size() < 2) {
      fail(
          "expected an action after the time: \"tap X Y\", \"press NAME\" or \"call OBJECT "
          "Type.method\"");
      return;
    }
    bool ok = false;
    if (w[1] == "tap") {
      ok = tap(w, action);
    } else if (w[1] == "press") {
      ok = press(w, action);
    } else if (w[1] == "call") {
      ok = call(w, action);
    } else {
      fail("expected the action \"tap\", \"press\" or \"call\" after the time, got " +
           shortQuoted(w[1]));
    }
    if (!ok) return;
    // Only an accepted line moves the time on. After a refused "90 jump", a following "2 tap 5 5"
    // is still compared with the accepted action before them.
    lastTime_ = action.time;
    out_.script.actions.push_back(std::move(action));
  }

  // Each refused line calls fail() once, so the count is one of lines. With 25 bad lines, 20 are
  // reported and this adds "5 more bad lines not shown (25 in all)".
  void finish() {
    if (refused_ > kMaxScriptErrorsShown) {
      const std::size_t rest = refused_ - kMaxScriptErrorsShown;
      out_.errors.push_back(file_ + ": " + std::to_string(rest) + " more bad " +
                            (rest == 1 ? "line" : "lines") + " not shown (" +
                            std::to_string(refused_) + " in all); is it an input script?");
    }
  }

 private:
  bool tap(const std::vector<std::string_view>& w, ScriptAction& action) {
    // Four words are the time, "tap", X and Y; the message subtracts the first two to count what
    // came after "tap".
    if (w.size() != 4) {
      fail("expected \"tap X Y\" with two pixel coordinates, got " + wordCount(w.size() - 2) +
           " after \"tap\"");
      return false;
    }
    double x = 0.0;
    double y = 0.0;
    if (!parseDecimal(w[2], x) || !parseDecimal(w[3], y)) {
      fail("expected \"tap X Y\" with X and Y numbers of pixels, got " + shortQuoted(w[2]) + " " +
           shortQuoted(w[3]));
      return false;
    }
    // The game sees the point in floats: the check is on what it will see (1079.99999 is 1080).
    const platform::Vec2 at(static_cast<float>(x), static_cast<float>(y));
    // The far edges are outside: on a screen 1080 wide, X may be 1079 but not 1080.
    if (at.x < 0.0f || at.x >= screen_.x || at.y < 0.0f || at.y >= screen_.y) {
      // Without this note, 1079.99999 would be refused against a limit of 1080 with no visible
      // reason; the note appears only when the float differs from the number written.
      const std::string rounded =
          (static_cast<double>(at.x) != x || static_cast<double>(at.y) != y)
              ? " (" + number(at.x) + ", " + number(at.y) + " in the game's float pixels)"
              : "";
      fail("the point (" + number(x) + ", " + number(y) + ")" + rounded +
           " is outside the screen: expected X from 0 to below " + number(screen_.x) +
           " and Y from 0 to below " + number(screen_.y));
      return false;
    }
    action.kind = ScriptAction::Kind::Tap;
    action.position = at;
    return true;
  }

  bool press(const std::vector<std::string_view>& w, ScriptAction& action) {
    if (w.size() != 3) {
      fail("expected \"press NAME\" with one control name, got " + wordCount(w.size() - 2) +
           " after \"press\"");
      return false;
    }
    action.kind = ScriptAction::Kind::Press;
    // The name is copied because the words view the script's text, which loadInputScript drops
    // when it returns. Whether such a control exists is not checked here.
    action.control = std::string(w[2]);
    return true;
  }

  bool call(const std::vector<std::string_view>& w, ScriptAction& action) {
    if (w.size() != 4 && w.size() != 5) {
      fail(
          "expected \"call OBJECT Type.method\" (and the method's argument, if it takes one), "
          "got " +
          wordCount(w.size() - 2) + " after \"call\"");
      return false;
    }
    const std::string_view text = w[3];
    // The first dot divides type from method, and both sides need text: ".Load" and "Levels." are
    // refused.
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) {
      fail("expected the method as \"Type.method\" (like LevelManager.Loadlevel), got " +
           shortQuoted(text));
      return false;
    }
    // The action keeps pointers to the type and method, not copies, so those entries must stay in
    // place for as long as the script is used.
    const platform::TypeInfo* type = platform::TypeRegistry::global().find(text.substr(0, dot));
    if (type == nullptr) {
      fail("unknown component type " + shortQuoted(text.substr(0, dot)));
      return false;
    }
    const platform::MethodInfo* method = type->findMethod(text.substr(dot + 1));
    if (method == nullptr) {
      std::string known;
      for (const auto& m : type->methods) known += " " + m.name;
      fail(type->name + " has no method " + shortQuoted(text.substr(dot + 1)) +
           " that may be called by name (it has:" + (known.empty() ? " none" : known) + ")");
      return false;
    }
    // The type and method must be set before argument() runs: it reads the method's argument kind
    // and builds its messages from callText().
    action.kind = ScriptAction::Kind::Call;
    action.object = std::string(w[2]);
    action.type = type;
    action.method = method;
    return argument(w.size() == 5 ? &w[4] : nullptr, action);
  }

  // A null pointer means that no argument was written. Each kind returns true once its value is
  // stored; a value that does not fit breaks out of the switch to the shared error at the end.
  bool argument(const std::string_view* given, ScriptAction& action) {
    const std::string name = action.callText();
    const platform::ArgKind kind = action.method->arg;
    if (kind == platform::ArgKind::None) {
      if (given == nullptr) return true;
      fail(name + " takes no argument, got " + shortQuoted(*given));
      return false;
    }
    const std::string needs = name + " needs an argument (" + platform::argKindName(kind) + ")";
    if (given == nullptr) {
      fail(needs + " after it");
      return false;
    }
    const std::string_view a = *given;
    switch (kind) {
      case platform::ArgKind::Bool:
        // Only these two spellings count; "1" or "True" is refused.
        if (a == "true" || a == "false") {
          action.arg = a == "true";
          return true;
        }
        break;
      case platform::ArgKind::Int: {
        int n = 0;
        if (wholeArgument(a, n)) {
          action.arg = n;
          return true;
        }
        break;
      }
      case platform::ArgKind::Float: {
        double v = 0.0;
        if (parseDecimal(a, v)) {
          action.arg = static_cast<float>(v);
          return true;
        }
        break;
      }
      case platform::ArgKind::String:
        // Any word will do, but only one: the line was split at spaces, and quote marks would stay
        // part of the value.
        action.arg = std::string(a);
        return true;
      case platform::ArgKind::None:
        break;
    }
    fail(needs + ", got " + shortQuoted(a));
    return false;
  }

  void fail(const std::string& message) {
    // The count goes up before the test, so errors past the limit are still counted for finish().
    if (++refused_ > kMaxScriptErrorsShown) return;
    out_.errors.push_back(file_ + ":" + std::to_string(line_) + ": " + message);
  }

  const std::string& file_;
  platform::Vec2 screen_;
  ParsedScript& out_;
  int line_ = 0;
  double lastTime_ = 0.0;
  std::size_t refused_ = 0;
};

// Searches depth first through the children. The search goes on after an object with the right id
// but without the type, so if ids repeat, one fitting object is enough. idFound is only ever set,
// never cleared, so the caller must start it at false.
bool hasObjectWith(const std::vector<platform::ObjectDescription>& objects, std::string_view id,
                   const platform::TypeInfo& type, bool& idFound) {
  for (const auto& o : objects) {
    if (o.id == id) {
      idFound = true;
      for (const auto& c : o.components) {
        // Types are compared by address, so the scene and the script must use the same TypeInfo
        // object.
        if (c.type == &type) return true;
      }
    }
    if (hasObjectWith(o.children, id, type, idFound)) return true;
  }
  return false;
}

}  // namespace

std::string ScriptAction::callText() const {
  // The question marks stand in for the null type and method of an action that is not a call.
  return (type ? type->name : std::string("?")) + "." + (method ? method->name : std::string("?"));
}

ParsedScript parseInputScript(std::string_view text, const std::string& file,
                              platform::Vec2 screenSize) {
  ParsedScript out;
  out.script.file = file;
  LineParser parser(file, screenSize, out);
  int lineNumber = 0;
  std::size_t start = 0;
  // The test allows start to equal the size, so text ending in a newline gives one last empty
  // line, which the parser skips, and empty text gives just one.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    parser.parse(++lineNumber, text.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  parser.finish();
  return out;
}

ParsedScript loadInputScript(const std::string& path, platform::Vec2 screenSize) {
  ParsedScript out;
  out.script.file = path;
  std::error_code ec;
  // On some systems a folder opens as a stream and fails only when read, so it is caught first.
  // With the error code the test does not throw; a missing path gives false and is reported by the
  // open below.
  if (std::filesystem::is_directory(path, ec)) {
    out.errors.push_back(path + ": is a folder, not an input script");
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.errors.push_back(path + ": the input script cannot be opened");
    return out;
  }
  // Read at most one byte past the limit: enough to know the file is too large.
  std::string text(kMaxScriptBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end-of-file and fail bits, which is the normal case
  // here; only the bad bit means a read error.
  if (in.bad()) {
    out.errors.push_back(path + ": the input script cannot be read");
    return out;
  }
  // Cuts the buffer to the bytes really read, so no padding zeros reach the parser. A file of
  // exactly the limit passes; one byte more is refused.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) {
    out.errors.push_back(path + ": larger than " + std::to_string(kMaxScriptBytes >> 20) +
                         " MB, which no input script is");
    return out;
  }
  return parseInputScript(text, path, screenSize);
}

std::vector<std::string> checkCallsAgainstScene(const InputScript& script,
                                                const platform::SceneDescription& scene) {
  std::vector<std::string> errors;
  for (const auto& a : script.actions) {
    if (a.kind != ScriptAction::Kind::Call || a.type == nullptr) continue;
    // Starts afresh for each action. It tells an id that is missing from the scene from an object
    // that lacks the component, which get different messages.
    bool idFound = false;
    if (hasObjectWith(scene.objects, a.object, *a.type, idFound)) continue;
    const std::string where = script.file + ":" + std::to_string(a.line) + ": ";
    if (!idFound) {
      errors.push_back(where + "no object " + shared::quoted(a.object) + " in the scene " +
                       shared::quoted(scene.file));
    } else {
      errors.push_back(where + "the object " + shared::quoted(a.object) + " has no " +
                       a.type->name + ", so " + a.callText() + " cannot be called on it");
    }
  }
  return errors;
}

}  // namespace shared
