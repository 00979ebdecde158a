#pragma once

// writeFileSafely() lives with SafeOutputFile in the core library, which the desk shares
#include "render/core/SafeFile.h"
