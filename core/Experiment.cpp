#include "core/Experiment.h"

Experiment::~Experiment() = default;
