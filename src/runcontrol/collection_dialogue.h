#pragma once
// [Config. 1/5] to [Config. 5/5]: the Collection file and the CycleStrategy.
struct Context;

void configure_collection(Context& ctx);
