#pragma once
// [Medid. 1/4] to [Medid. 4/4]: name, holder, mass, and the moment the Sample is inserted.
struct Context;

void enter_sample(Context& ctx);
