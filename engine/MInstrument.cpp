#include "engine/MInstrument.h"

MInstrument::MInstrument() = default;
MInstrument::~MInstrument() = default;
