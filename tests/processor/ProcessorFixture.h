#pragma once

// The processor tests' names for the shared test support.

#include "ProcessorDriver.h"

using ProcessorRun = ondrel::test::ProcessorDriver;
using ondrel::OndrelProcessor;
using ondrel::test::constant;
using ondrel::test::programme;
