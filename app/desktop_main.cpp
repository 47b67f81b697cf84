// insect-desktop: the game in a GLFW window with OpenGL ES 3.0, or rendered off screen into a
// PNG for docs and tests. Everything it does lives in app/desktop; `--help` lists the options.
#include <iostream>
#include <string>
#include <vector>

#include "app/desktop/options.h"
#include "app/desktop/run.h"
#include "app/desktop/run_map.h"
#include "app/desktop/session.h"

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer build: the GL driver (Mesa's, loaded at run time) keeps allocations until
// exit and is unloaded before the leak check runs, so its stacks cannot be told apart or
// suppressed by name. Leaks in our own code are caught by the unit tests, which use no GL.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args.front() == "--map") return desktop::runMap(args, std::cout, std::cerr);
  const desktop::ParsedOptions parsed = desktop::parseOptions(args);
  if (!parsed.options) {
    std::cerr << "insect-desktop: " << parsed.error << "\n";
    return desktop::kExitRefused;
  }
  switch (parsed.options->mode) {
    case desktop::Mode::Help:
      std::cout << desktop::usageText();
      return desktop::kExitOk;
    case desktop::Mode::Screenshot:
      return desktop::runScreenshot(*parsed.options, std::cout, std::cerr);
    case desktop::Mode::Window:
      break;
  }
  return desktop::runWindow(*parsed.options, std::cout, std::cerr);
}
