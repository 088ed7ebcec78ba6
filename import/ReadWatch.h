// How far a file read on this thread has got, and a way to stop it early: set by whoever runs
// a read beside the program (a worker thread with a progress bar and a Cancel button).
#pragma once

#include <atomic>
#include <cstdint>

struct ReadWatch {
    std::atomic<int64_t> done{0};   // bytes read so far
    std::atomic<int64_t> total{0};  // the file's size; 0 while unknown
    std::atomic<bool> cancel{false};
};

// The watch of reads on the calling thread (null: none). While one is set, the Metasequoia
// reader reports its position after every block it reads, and a cancelled watch makes the
// reader meet the end of the file at once: what it returns is then to be thrown away.
void SetReadWatch(ReadWatch* watch);
ReadWatch* CurrentReadWatch();
