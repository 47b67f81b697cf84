// The balance report as a page: a self-contained HTML file with a table of every level's figures
// and an inline SVG chart of the win rate and the median time to a win across the levels.
#pragma once

#include <string>
#include <vector>

#include "app/sim/report_figures.h"

namespace sim {

[[nodiscard]] std::string reportHtml(const ReportInfo& info,
                                     const std::vector<LevelFigures>& figures);

}  // namespace sim
