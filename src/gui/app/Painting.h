#pragma once
// The painter moved to src/paint; this header forwards to it.
#include "paint/Paint.h"
