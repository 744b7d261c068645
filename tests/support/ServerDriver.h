// Moved to support/ (shared with the benchmarks); kept so that existing includes still build.
#pragma once

#include "support/ServerDriver.h"
