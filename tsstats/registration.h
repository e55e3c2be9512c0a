// The instructions of this folder and the one function that registers them with the
// interpreter; the program and every test fixture call RegisterTimeSeriesInstructions
// once at start-up, after InitializeInterpreter.
#pragma once
#include <span>
#include <vector>

#include "language/instable.h"

void RegisterTimeSeriesInstructions();
// Every record RegisterTimeSeriesInstructions registers.
std::vector<InstructionRecord> TimeSeriesInstructionRecords();

// The records of each handler file, gathered by registration.cpp.
std::span<const InstructionRecord> ElementwiseInstructionRecords();  // SET, CSET, GSET, EWISE
std::span<const InstructionRecord> StatisticsInstructionRecords();   // STATISTICS, TABLE, EXTREMUM
std::span<const InstructionRecord> SstatsInstructionRecords();       // SSTATS
// SSTATS keeps its expressions as code and takes its variables as themselves.
void RegisterSstatsParameterForms();
std::span<const InstructionRecord> CorrelateInstructionRecords();    // CORRELATE, CROSS
std::span<const InstructionRecord> DensityInstructionRecords();      // DENSITY, NPREG
std::span<const InstructionRecord> FourierInstructionRecords();      // FREQUENCY, FFT, IFT, WINDOW, TAPER, complex arithmetic
// RELEASE(FREQUENCY): the complex series go with the block that holds them; %Z is emptied.
void ReleaseFrequencyBlock();
std::span<const InstructionRecord> EigenInstructionRecords();        // EIGEN, QZ
std::span<const InstructionRecord> CmomInstructionRecords();         // CMOM
std::span<const InstructionRecord> FilterInstructionRecords();       // FILTER, FMA, DIFFERENCE
std::span<const InstructionRecord> EquationEditInstructionRecords(); // MODIFY, VREPLACE, VADD
std::span<const InstructionRecord> Ar1InstructionRecords();          // AR1
std::span<const InstructionRecord> MvstatsInstructionRecords();      // MVSTATS
std::span<const InstructionRecord> CvmodelInstructionRecords();      // CVMODEL
// CVMODEL keeps its A and B parameters as code.
void RegisterCvmodelParameterForms();
std::span<const InstructionRecord> TransformInstructionRecords();    // ACCUMULATE, LOG, EXP, SQRT, MOVE, SAMPLE, ORDER, arithmetic, CLEAR
std::span<const InstructionRecord> BootInstructionRecords();         // BOOT, DUMMY
std::span<const InstructionRecord> X11InstructionRecords();          // X11
