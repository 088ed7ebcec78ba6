// How far a file read on this thread has got, and a way to stop it early: set by whoever runs
// a read beside the program (a worker thread with a progress bar and a Cancel button).
#pragma once

#include <atomic>
#include <cstdint>

struct ReadWatch {
    // Bytes gone through so far, of `total`: the file's size (0 while unknown), or twice that
    // for a project, which is read into memory and then taken apart.
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    std::atomic<bool> cancel{false};
};

// The watch of reads on the calling thread (null: none). While one is set, the Metasequoia
// reader reports its position after every block it reads, and a cancelled watch makes the
// reader meet the end of the file at once: what it returns is then to be thrown away. A
// project read reports every block too and stops at a cancel with the scene unchanged.
void SetReadWatch(ReadWatch* watch);
ReadWatch* CurrentReadWatch();
