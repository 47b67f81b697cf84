// The simulator's command line reads its values with the helpers every front end shares.
#pragma once

#include "app/shared/option_text.h"

namespace sim {

using shared::parseDecimal;
using shared::parseWhole;
using shared::quoted;

}  // namespace sim
