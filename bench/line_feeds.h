// Counts the line feeds of a buffer as fast as this machine can: the work
// of `wc -l`, for the benchmark's reference reads.
#ifndef FWVER_BENCH_LINE_FEEDS_H_
#define FWVER_BENCH_LINE_FEEDS_H_

#include <cstddef>
#include <cstdint>

// The number of '\n' bytes among the `size` bytes at `data`.
uint64_t countLineFeeds(const char* data, size_t size);

// The instructions countLineFeeds uses here: "AVX2", "SSE2" or "plain".
const char* lineFeedCountKind();

#endif  // FWVER_BENCH_LINE_FEEDS_H_
