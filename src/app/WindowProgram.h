#pragma once

// The part of the program that needs the window system: the window itself and
// `--export`. It is a module of its own, loaded only when it is used, so that the
// command-line actions that need no window (`--info` on a large file among them) do not
// wait for the window system's libraries to be loaded: that alone takes longer than
// the summary of a file of a million points.

// The window program on the command line `argv`: `--export OUT FILE`, or the window,
// on FILE if one is given. Returns the exit status.
extern "C" int RavurWindowProgram(int argc, char** argv);

// Runs RavurWindowProgram, loading its module first where it is one.
int RunWindowProgram(int argc, char** argv);
