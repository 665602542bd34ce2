#pragma once
// The sample-holder file: a Collection file holding the empty holders' own curves.
struct Context;

void load_holder_curve(Context& ctx);
