// File views in the web page: none. The page's input files are Blobs read in
// pieces (WORKERFS); a mapping would copy the whole file into wasm memory, so
// every file is read instead, into the one reused buffer.
#include "platform/file_map.h"

int32_t file_map(const char* /*path*/, uint64_t /*offset*/, uint64_t /*len*/, file_view* out) {
  *out = file_view{};
  return 1;
}

bool map_input_files() { return false; }

void file_unmap(file_view* view) { *view = file_view{}; }

// Nothing is mapped, so no read can fault.
int32_t map_guard(void (*work)(void* ctx), void* ctx) {
  work(ctx);
  return 0;
}

// Read bytes stay as they were read.
bool map_holds(const uint8_t* /*data*/, uint64_t /*len*/) { return true; }
