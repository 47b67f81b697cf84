/*
 * Builds the whole report page as one string and gives it back; nothing is written to disk here.
 * `reportHtml` puts the fixed head and style first, then a sentence about the runs, the chart and
 * the table. Chart and table read the same figures, so both show the same levels in the same
 * order. The SVG from `chart` carries class names but no colours for its data, so it relies on the
 * style block of the page around it.
 */
#include "app/sim/report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace sim {

namespace {

// Replaces the characters that HTML would read as markup, one at a time, so an ampersand made by
// the function is not escaped again: `a<b&c` becomes `a&lt;b&amp;c`.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Win rate as bars on the left scale (0 to 100 %), the median time to a win as a line with its
// quartile range on the right scale, one slot per level.
std::string chart(const std::vector<LevelFigures>& figures) {
  constexpr double kWidth = 900.0;
  constexpr double kHeight = 320.0;
  constexpr double kLeft = 50.0;
  constexpr double kRight = 60.0;
  constexpr double kTop = 20.0;
  constexpr double kBottom = 40.0;
  const double plotW = kWidth - kLeft - kRight;
  const double plotH = kHeight - kTop - kBottom;
  // Starting at 10 keeps the scale above zero when no level was won, so `ySeconds` can divide by
  // it. After rounding up, that case gives a scale of 20 s, and a highest quartile of 47.3 s gives
  // 60 s with steps of 15 s.
  double maxSeconds = 10.0;
  for (const auto& f : figures) maxSeconds = std::max(maxSeconds, f.quartileHighSeconds);
  // A multiple of 20, so that the four steps of the right-hand scale are whole seconds.
  maxSeconds = std::ceil(maxSeconds / 20.0) * 20.0;
  // The lower bound of 1 avoids a division by zero for an empty report. With 10 levels a slot is
  // (900 - 50 - 60) / 10 = 79 wide, and the middle of the first is at 50 + 39.5 = 89.5.
  const double slot = plotW / static_cast<double>(std::max<std::size_t>(1, figures.size()));
  auto x = [&](std::size_t i) { return kLeft + slot * (static_cast<double>(i) + 0.5); };
  // SVG counts y downwards, hence the `1 - rate`: a rate of 1 lands on the top edge at 20, 0.75 at
  // 85 and 0 at the bottom edge at 280.
  auto yRate = [&](double rate) { return kTop + plotH * (1.0 - rate); };
  auto ySeconds = [&](double s) { return kTop + plotH * (1.0 - s / maxSeconds); };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + fixed(kWidth, 0) +
                    " " + fixed(kHeight, 0) + "\" role=\"img\" aria-label=\"win rate and time\">\n";
  // Both scales share these five grid lines. With a 60 s scale, tick 1 lies at y 215 and is
  // labelled 25% on the left and 15 s on the right.
  for (int tick = 0; tick <= 4; ++tick) {
    const double rate = tick / 4.0;
    const std::string y = fixed(yRate(rate), 1);
    svg += "<line x1=\"" + fixed(kLeft, 0) + "\" x2=\"" + fixed(kWidth - kRight, 0) + "\" y1=\"" +
           y + "\" y2=\"" + y + "\" stroke=\"#ddd\"/>\n";
    svg += "<text x=\"" + fixed(kLeft - 6, 0) + "\" y=\"" + y + "\" text-anchor=\"end\" dy=\"4\">" +
           fixed(rate * 100.0, 0) + "%</text>\n";
    svg += "<text x=\"" + fixed(kWidth - kRight + 6, 0) + "\" y=\"" + y + "\" dy=\"4\">" +
           fixed(maxSeconds * rate, 0) + " s</text>\n";
  }
  std::string line;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const LevelFigures& f = figures[i];
    const double top = yRate(f.winRate);
    // The bar takes 70 % of its slot, centred on `x(i)`, and reaches from the rate down to the
    // bottom of the plot. A rate of 0 gives a height of 0, but the level keeps its slot and its
    // label.
    svg += "<rect class=\"rate\" x=\"" + fixed(x(i) - slot * 0.35, 1) + "\" y=\"" + fixed(top, 1) +
           "\" width=\"" + fixed(slot * 0.7, 1) + "\" height=\"" + fixed(kTop + plotH - top, 1) +
           "\"><title>level " + std::to_string(f.level) + ": " + fixed(f.winRate * 100.0, 0) +
           "% won</title></rect>\n";
    svg += "<text x=\"" + fixed(x(i), 1) + "\" y=\"" + fixed(kTop + plotH + 16, 0) +
           "\" text-anchor=\"middle\">" + std::to_string(f.level) + "</text>\n";
    // A level without a win has times of 0, which would draw as instant wins. It adds no point, so
    // the line runs straight from the won level before it to the one after.
    if (f.won > 0) {
      svg += "<line class=\"spread\" x1=\"" + fixed(x(i), 1) + "\" x2=\"" + fixed(x(i), 1) +
             "\" y1=\"" + fixed(ySeconds(f.quartileLowSeconds), 1) + "\" y2=\"" +
             fixed(ySeconds(f.quartileHighSeconds), 1) + "\"/>\n";
      // The first point moves the pen and later ones draw to it, whichever level comes first with
      // a win.
      line += (line.empty() ? "M" : " L") + fixed(x(i), 1) + " " +
              fixed(ySeconds(f.medianWinSeconds), 1);
    }
  }
  if (!line.empty()) svg += "<path class=\"time\" d=\"" + line + "\"/>\n";
  svg += "<text x=\"" + fixed(kLeft + plotW / 2, 0) + "\" y=\"" + fixed(kHeight - 6, 0) +
         "\" text-anchor=\"middle\">level</text>\n</svg>\n";
  return svg;
}

}  // namespace

std::string reportHtml(const ReportInfo& info, const std::vector<LevelFigures>& figures) {
  // The class names `rate`, `time` and `spread` must match those `chart` writes, and the two
  // colours here are repeated in the key below.
  std::string html = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Balance report</title>
<style>
body{font:14px/1.4 system-ui,sans-serif;margin:24px;color:#222}
table{border-collapse:collapse}td,th{padding:3px 10px;text-align:right;border-bottom:1px solid #eee}
th{background:#f4f4f4}svg{max-width:900px;width:100%;font-size:11px}
.rate{fill:#7fb3e0}.time{fill:none;stroke:#d2452c;stroke-width:2}.spread{stroke:#d2452c;stroke-width:6;opacity:.3}
.key span{display:inline-block;width:12px;height:12px;margin:0 4px 0 14px;vertical-align:middle}
</style></head><body>
<h1>Balance report</h1>
)";
  int runs = 0;
  for (const auto& f : figures) runs += f.runs;
  // The scene name is the one free text on the page, so it alone is escaped.
  html += "<p>Scene <code>" + escaped(info.scene) + "</code>: " + std::to_string(figures.size()) +
          " levels, " + std::to_string(runs) + " runs of the bot (" + std::to_string(info.seeds) +
          " seeds a level from seed " + std::to_string(info.firstSeed) + ", " +
          std::to_string(info.fps) + " frames a second)";
  if (info.wallSeconds > 0.0) {
    html += " in " + fixed(info.wallSeconds, 1) + " s on " + std::to_string(info.workers) +
            (info.workers == 1 ? " process" : " processes");
  }
  html +=
      ".</p>\n<p class=\"key\"><span style=\"background:#7fb3e0\"></span>win rate (left)"
      "<span style=\"background:#d2452c\"></span>median time to a win, with its quartiles "
      "(right)</p>\n";
  html += chart(figures);
  html +=
      "<table>\n<tr><th>level</th><th>runs</th><th>won</th><th>win rate</th><th>median win "
      "(s)</th><th>quartiles (s)</th><th>fastest&ndash;slowest (s)</th><th>throws per "
      "kill</th><th>enemy reached</th><th>hostage hit</th><th>unfinished</th></tr>\n";
  for (const auto& f : figures) {
    // The dashes keep a missing time from being read as 0 seconds. Throws per kill has its own
    // test below, since a lost level can still have kills.
    const bool wins = f.won > 0;
    html += "<tr><td>" + std::to_string(f.level) + "</td><td>" + std::to_string(f.runs) +
            "</td><td>" + std::to_string(f.won) + "</td><td>" + fixed(f.winRate * 100.0, 0) +
            "%</td><td>" + (wins ? fixed(f.medianWinSeconds, 1) : "&ndash;") + "</td><td>" +
            (wins ? fixed(f.quartileLowSeconds, 1) + "&ndash;" + fixed(f.quartileHighSeconds, 1)
                  : "&ndash;") +
            "</td><td>" +
            (wins ? fixed(f.fastestWinSeconds, 1) + "&ndash;" + fixed(f.slowestWinSeconds, 1)
                  : "&ndash;") +
            "</td><td>" + (f.kills > 0 ? fixed(f.throwsPerKill, 2) : "&ndash;") + "</td><td>" +
            std::to_string(f.enemyReached) + "</td><td>" + std::to_string(f.hostageHit) +
            "</td><td>" + std::to_string(f.unfinished) + "</td></tr>\n";
  }
  html +=
      "</table>\n<p>Times are simulated seconds from the level's load to its win view. "
      "The same figures, with every run, are in the JSON file beside this page.</p>\n"
      "</body></html>\n";
  return html;
}

}  // namespace sim
