#pragma once

// Real transforms for the partitioned convolution: the abstract interface and its radix-4
// implementation.
#include "effects/FFTAbstract.h"
#include "effects/R4Fft.h"
