// The reads the benchmark measures fwver against: the least a program must
// do to read what fwver reads, on as many threads as fwver.
#ifndef FWVER_BENCH_REFERENCE_READS_H_
#define FWVER_BENCH_REFERENCE_READS_H_

#include <cstdint>
#include <string>
#include <vector>

// The threads fwver examines files on by default here: the processors this
// process may run on, at most 16.
unsigned usableThreads();

// Reads the file at `path` on `threads` threads, thread t taking the 1 MiB
// blocks t, t + threads, t + 2 * threads, ... with pread into a buffer of
// its own and counting their line feeds; returns the line feeds of the
// file. Throws std::system_error when it cannot be opened or read.
uint64_t readBlocksCountingLines(const std::string& path, unsigned threads);

// Opens each of `names` in the directory `dir`, reads it with read() into
// a buffer until its end and closes it, on `threads` threads that each take
// the next name of the list in turn; returns the bytes read. Throws
// std::system_error when a file cannot be opened or read.
uint64_t readWholeFiles(const std::string& dir, const std::vector<std::string>& names,
                        unsigned threads);

#endif  // FWVER_BENCH_REFERENCE_READS_H_
