#pragma once
// Storing a measured Sample in the Collection file. Nothing measured is lost: when the
// file cannot be written, the operator sees why and names another file.
struct Context;

void save_sample(Context& ctx);
