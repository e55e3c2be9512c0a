// Supplementary cards: the lines beginning with "#" right after an instruction.
//
// Cards are read in order from the current source; a card continued with "$" is one
// card. Items are separated by blanks (commas too between numbers). The values handed
// out live in temporary memory until the next statement.
#pragma once
#include <cstdint>
#include <vector>

#include "language/parsed.h"
#include "language/types.h"

class SERIES;
class TextSource;

// Marks of a regressor list (type 48): "{", "}" and TO. Outside braces an item is a
// series number (0 the constant), inside braces a lag (negative: a lead).
inline constexpr Word kCardOpenBrace = -32763;
inline constexpr Word kCardCloseBrace = -32764;
inline constexpr Word kCardTo = -32766;

// Reads the next card as values of a type: 48 a regressor list (8-byte items), 49 or
// REAL reals (doubles), INTEGER or a list or vector of integers (64-bit integers), LABEL
// labels (17-byte texts, blank-padded). With a non-zero expected count, fewer entries
// than expected raise 703 (expected, read) unless noCheck is set, and more give warning
// 703 with only the expected ones kept. For a regressor list an entry is a regression
// term (a lag of a series, or a series of a range). Errors: 701 no card, 704 an item that
// is no number, 705 an item that is no series, 128/129/508 misplaced braces and TO.
void* ReadSupplementaryCard(TypeCode type, int expected, int* count, bool noCheck);
// The same for card n (from 0) of the instruction; later sequential reads go on after it.
void* ReadSupplementaryCardAt(int card, TypeCode type, int expected, int* count, bool noCheck);
// Reads the next card as up to count objects (series for the series types; numbers and
// TO ranges resolved), returning the array and the number read through countOut.
// noCheck as above.
void** ReadSupplementaryCardArray(TypeCode type, int count, int* countOut, bool noCheck);
// A CARDS line written in place of the cards, "CARDS item item ...", stands for every card
// the instruction reads from there on: card k of them is read from its items with the
// INTEGER variable I set to k (from 1), so that items such as EQS(I) or %MODELEQN(M,I)
// name a different object on each card. Items that are not plain names or numbers are
// evaluated as expressions (an element of an array of series or equations, a series
// number).
//
// Reads card n (from 0) of the instruction as one value per item of a template of type
// codes ended by 0: an equation, a series (created when new for the series-to-write
// types), INTEGER (an entry or a number), REAL (the value's bits), LABEL or STRING (a
// pointer to the text). An empty item ("*" or past the end of the card) gives value 0
// and type 0. Errors: 701 no such card, 702 a card without its first item, 706 an item
// of the wrong kind, 707 more items than the template holds. Returns the items given.
int ReadSupplementaryCardEntry(int card, const TypeCode* templ, Word* values, TypeCode* types);

// Parses a regressor list written on the instruction line itself (INSTRUMENTS) into the
// items of a type-48 card; returns the number of terms. Errors as for a card.
int ParseRegressorListText(const char* text, std::vector<Word>& items);
// The last regressor list read for this instruction and its item count.
const Word* CurrentRegressorList(int* count);
// Forgets the cards of the previous instruction (called when a new one is parsed).
void ForgetSupplementaryCards();
// True when the statement at the source is a CARDS line (the word CARDS in any spelling
// the instruction table accepts); nothing is read.
bool AtCardsLine(TextSource& source);
// The handler of CARDS reached as a statement of its own, after an instruction that reads
// no cards: error 708.
void InstrCards();
