#pragma once

// Zero-latency partitioned convolution: uniformly partitioned convolver and its two-stage form.
#include "effects/Convolver.h"
#include "effects/FftConvolverBuffers.h"
#include "effects/ImprovConv.h"
