// Printing in the program: text windows printed page by page on the text printer, the
// PRINTER unit, the page set-up kept between runs.
//
// The PRINTER unit prints what the interpreter writes to it on the text printer, one
// document at a time: the document starts with the first line written to the unit and
// ends when a run of typed lines ends while OUTPUT no longer leads to the unit (so that
// CHANGE OUTPUT PRINTER ... CHANGE OUTPUT SCREEN, typed line by line, is one document),
// when the window of a text is printed, and when the program ends. A new page of the
// output (CNT(PAGE)) ends the page; a form feed in a line does too.
#pragma once

class SettingsStore;

// Gives the PRINTER unit its writer (interactive runs; a batch run writes PRINTER's lines
// to the output file).
void InstallPrinterUnit();
// A run of typed lines ended (interpreter thread): the unit's document ends unless OUTPUT
// still leads to the unit.
void PrinterRunEnded();
// Ends the document the unit has open (GUI thread).
void EndPrinterUnitDocument();

// The printer and page of the preferences (PRINTNAME, PRINTPAPER, PRINTORIENT).
void ReadPrintSetup(const SettingsStore& store);
void WritePrintSetup(SettingsStore& store);
