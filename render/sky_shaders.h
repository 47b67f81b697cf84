// The GLSL ES 3.00 sources of the sky: one triangle over the whole screen, drawn first, that
// turns each pixel's view direction into a gradient from the horizon's haze to the zenith's
// blue, soft clouds, and a line of far hills at the horizon that the fogged ground fades into.
#pragma once

namespace render::shaders {

extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace render::shaders
