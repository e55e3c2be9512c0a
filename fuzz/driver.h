// In-process runs of programs for the fuzz targets: the engine is set up once, and every
// input runs in a fresh workspace, in batch mode, in a scratch folder of its own, with its
// output thrown away.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Sets the engine up (once a process) and makes a scratch folder the current one, into
// which the files of the given folders are copied (the data files the seeds read).
void FuzzInitialize(const char* const* copyFrom);

// Runs the program text from a fresh workspace until it ends or stops at an error.
// A run that takes longer than a few seconds is stopped as a user break would stop it.
void FuzzRunProgram(const std::string& text);

// The scratch folder (ends with "/").
const std::string& FuzzFolder();
