// The interpreter thread of the interactive program and its hand-over with the GUI thread.
//
// One thread runs the interpreter loop for the life of the program, reading the KEYBOARD
// unit. The GUI thread never runs interpreter code while that thread exists: what it needs
// done there (a workspace reset when the input window closes, Clear Memory, Batch Mode) is
// posted as a job, which runs between two statements; a thread waiting for typed lines
// gives up the statement it was reading so that the job runs at once. The flags the two
// threads share are atomic; the windows are reached through plat::GuiCall.
#pragma once
#include <functional>
#include <string>

// Queues work for the interpreter thread (any thread). Work that interrupts (a reset)
// makes a thread that waits for typed lines give up the statement it is reading; other
// work (a new data folder) runs in the wait itself.
void PostToInterpreter(std::function<void()> job, bool interrupts = true);
// The interpreter thread waiting for input: runs the work at the head of the queue that
// does not interrupt; true when interrupting work waits behind it.
bool RunWaitingJobs();
// Runs all the queued work: the interpreter loop's between-statements hook.
void RunInterpreterJobs();
// Runs work on the interpreter thread and waits for it there, handling the GUI's events
// meanwhile (GUI thread); before the interpreter thread starts, and after it ended, the
// work runs at once. Work that a window needs answered (a check of typed text) goes
// this way: it runs in the wait for typed lines, or between two statements.
void RunOnInterpreterAndWait(const std::function<void()>& work);
// The interpreter waits for typed lines at the top level: no run of lines or of a program
// file goes on and no block is being compiled (any thread; the windows grey what needs
// this meanwhile).
bool InterpreterIdle();
// Resets the workspace on the interpreter thread (the pending input dropped as well).
void RequestWorkspaceReset();

// The body of the interpreter thread: the interpreter loop, again after each HALT that did
// not end the program, until the feeder is stopped.
void InterpreterThreadBody();

// The Stop button while lines run (GUI thread): at its next look at the break the
// interpreter asks with the break dialog, and "Skip Instruction" makes it raise error 1506
// itself; "Ignore Me" lets the run go on. Nothing is raised on the GUI thread.
void HandleBreakRequest();
// Forgets a break asked for too late to reach the run it was meant for.
void ClearBreakRequest();
// The interpreter's break poll (the core's checkBreak hook): a Cancel of the progress box
// or a break request from the windows, answered by the break dialog. Raises error 1506.
void InterpreterCheckBreak();

// Batch mode: the program file runs in batch on the interpreter thread (RunProgramInSession),
// after what was posted before it.
void PostProgramRun(const std::string& path, const std::string& extension);
// A program file posted so runs now: its HALT, error or end sets QuitFlag for that run only.
bool ProgramRunGoingOn();
// Ends the program file running now at its next look at the break (error 1506 in its output).
void StopProgramRun();
