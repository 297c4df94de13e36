#include "Vst2Interface.h"
