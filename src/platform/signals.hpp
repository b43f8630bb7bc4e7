#pragma once
// What the process does about signals and its standard files, set up once at start:
//  - SIGINT, SIGTERM and SIGHUP ask the run to stop: the handler only notes the signal, the
//    front ends look at stop_signal() once a frame and end the run as if it had finished (the
//    recording and the trace written whole), exiting with 128 + the signal (130, 143, 129) as a
//    shell expects. A second signal of the same kind ends the process at once.
//  - SIGXFSZ and SIGPIPE are ignored: a write past a file-size limit or into a pipe nobody reads
//    fails with its reason (EFBIG, EPIPE) through the writer's own error path instead of killing
//    the game with no word.
//  - a standard stream the game was started without (closed) is held by a descriptor that cannot
//    be written, so a file opened later never takes its place and what the game prints there
//    fails instead of landing in that file.

namespace rl {

void install_process_guards();

// 0 while no stop was asked for; else the signal that asked.
int stop_signal();
// "SIGINT", "SIGTERM", "SIGHUP" (or "a signal").
const char* signal_name(int signal);
// The exit code of a run stopped by `signal`: 128 + its number.
inline int stopped_exit_code(int signal) {
  return 128 + signal;
}

// For tests: as if `signal` had arrived (0 clears it).
void set_stop_signal_for_test(int signal);

}  // namespace rl
