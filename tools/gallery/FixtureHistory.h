#pragma once

#include <vector>

#include "record/Reading.h"

namespace vantelo::gallery {

// Two minutes of a busy laptop, one Reading every 2 s, oldest first; the same on every run so
// pictures can be compared between commits.
std::vector<Reading> fixtureHistory();

// The mean load of each half of the cores: a stand-in for the two banks of a hybrid processor.
std::vector<double> clusterLoads(const Reading& reading);

}  // namespace vantelo::gallery
