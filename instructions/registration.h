// The instructions of this folder and the one function that registers them with the
// interpreter; the program and every test fixture call RegisterGeneralInstructions once
// at start-up, after InitializeInterpreter.
#pragma once
#include <span>
#include <vector>

#include "language/instable.h"

void RegisterGeneralInstructions();
// Every record RegisterGeneralInstructions registers.
std::vector<InstructionRecord> GeneralInstructionRecords();

// The records of each handler file, gathered by registration.cpp.
std::span<const InstructionRecord> AllocateInstructionRecords();  // ALLOCATE, SEED
std::span<const InstructionRecord> CalendarInstructionRecords();
std::span<const InstructionRecord> ComputeInstructionRecords();
std::span<const InstructionRecord> CprintInstructionRecords();
std::span<const InstructionRecord> InquireInstructionRecords();
std::span<const InstructionRecord> EnvironmentInstructionRecords();
std::span<const InstructionRecord> DialogInstructionRecords();
std::span<const InstructionRecord> InputInstructionRecords();  // INPUT, READ, ENTER
// INPUT, READ and ENTER take scalar variables as the variables they set.
void RegisterInputParameterForms();  // QUERY, SELECT, MESSAGEBOX, CNT, INFOBOX, USERMENU
// QUERY and SELECT take their parameters as the variables they set.
void RegisterDialogParameterForms();  // ENVIRONMENT, SHOW, RELEASE, DEBUG, DOS, LABELS, EQV ...
// INQUIRE takes its two parameters as the variables it sets.
void RegisterInquireParameterForms();
std::span<const InstructionRecord> DataInstructionRecords();  // DATA, COPY
std::span<const InstructionRecord> DeditInstructionRecords();  // DEDIT, SAVE, QUIT, DRESTORE, INCLUDE, DELETE, CATALOG
std::span<const InstructionRecord> DummyInstructionRecords();  // UNITS, ZEROS, SEASONAL
std::span<const InstructionRecord> DisplayInstructionRecords();  // DISPLAY, WRITE
std::span<const InstructionRecord> ExecuteInstructionRecords();
std::span<const InstructionRecord> UnitInstructionRecords();  // OPEN, CLOSE, CHANGE, REWIND, CAP
std::span<const InstructionRecord> PrintInstructionRecords();
std::span<const InstructionRecord> SampleInstructionRecords();
std::span<const InstructionRecord> ReportInstructionRecords();  // REPORT
std::span<const InstructionRecord> DboxInstructionRecords();  // DBOX
std::span<const InstructionRecord> MeditInstructionRecords();  // MEDIT
// DBOX takes its parameter as the variable (or array) of its item.
void RegisterDboxParameterForms();
