#pragma once

#include "../BoundaryConditions2/ProbeDistributions.h"

//! post-collision values per node as the tests set them; changes() lists what a rule wrote
using RecordingDistributions = ProbeDistributions;
