#pragma once
// VSM.INI: the StepSequence, the reference mass and the sample-holder file name.
struct Context;

void read_settings(Context& ctx);
