#pragma once
// The sample-holder file: a Collection file holding the empty holders' own curves.
struct Context;
class ItemReader;

void load_holder_curve(Context& ctx);
// The same from a holder file already read, e.g. the text of one in memory.
void load_holder_curve_from(Context& ctx, ItemReader& reader);
