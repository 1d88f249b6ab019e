// Failing system calls on purpose, for the fault sweeps of the write paths.
//
// The program that uses this is linked with `--wrap` for each call below, so
// every call that code linked into it makes goes through a wrapper first.
// While armed on a thread, the wrappers count that thread's calls and fail
// the chosen one (without making it; a close is made and then reported as
// failed, as the system does). Other threads and unarmed time pass through.
#pragma once

#include <string>

namespace testsupport::faults {

// What happened while armed.
struct Report {
  int calls = 0;              // wrapped calls made
  bool fired = false;         // the chosen call came
  std::string call;           // its name ("write", "fsync", ...)
  bool on_directory = false;  // it was made on an open directory
  int phase = 0;              // the phase (SetPhase) it came in
};

// From now on this thread's `nth` wrapped call (1 for the next) fails with
// `error`; 0 fails none and only counts.
void Arm(int nth, int error);
// Marks a phase of the armed operation (0 when armed), so a check can tell
// in which part of it the failure came.
void SetPhase(int phase);
// Stops counting and tells what happened.
Report Disarm();

// While set, every write and pwrite of this thread takes no byte and
// returns 0, as a device that keeps refusing data would.
void SetZeroWrites(bool on);

}  // namespace testsupport::faults
