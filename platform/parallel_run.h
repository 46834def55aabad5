// Running a number of independent jobs on the host's cores.
#pragma once

#include <cstddef>

// Runs job(ctx, i) once for each i in [0, count), on up to as many threads at
// once as this process may use cores (its affinity mask, not the machine's
// count: one where it may use one, or where no thread can be started: then
// in order on the caller's thread), and returns when all have run. The jobs
// must not touch each other's data.
void parallel_run(size_t count, void (*job)(void* ctx, size_t i), void* ctx);
