#pragma once
// Turns a recipe into mono samples.
#include <string>
#include <vector>

#include "tools/synth/Recipe.h"

namespace wobble::synth {

// Renders at kSampleRate, normalised so the loudest sample sits at the recipe's peak (dBFS).
// A loop comes out exactly its loop length with every tail wrapped onto its start; a one-shot
// starts and ends at silence. False with a reason when the recipe cannot be rendered.
bool Render(const Recipe& recipe, std::vector<float>* samples, std::string* error);

}  // namespace wobble::synth
