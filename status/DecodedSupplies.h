// A printer's own supply list (the library's information class 103) in the decoded
// record: each toner or ink by its colour, the drum, the waste box and the rest, with a
// label in the language module's words, and a message that names the supply whose
// condition the status is about ("Magenta toner is low"). Pure: texts come through a
// loader.
#pragma once
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "status/DecodedStatus.h"
#include "status/StatusTexts.h"

// The record's supplies from the printer's list, when it sent one; a record without one
// (a native printer, a library without the class) stays as the reply made it. Toners
// and inks come first, the black one first (the one toner of the faces that show one),
// then cyan, magenta, yellow and the other colours; then the drum; then the rest, most
// urgent first. For a status about supplies (running low, empty, missing, the waste box,
// the drum's end of life) of a printer with several toners or inks, the message becomes
// the sentences of the supplies that are not fine, most urgent first, and the list of
// the "running low" detail names them; a printer with one toner keeps the tables' words.
void TakeSupplyList(SDecodedStatus& d, const std::vector<KxSupplyRecord>& records, const StringLoader& load);

// The sentence of a supply's condition ("The cyan toner is empty"), "" for a fine one.
// inkPrinter: the printer's waste box takes ink.
std::string SupplyConditionSentence(const SDecodedSupply& s, bool inkPrinter, const StringLoader& load);

// Where a colorant's bar stands on a colour toner line: cyan, magenta, yellow, black,
// then the other colours with words, then the rest.
size_t SupplyBarOrder(const std::string& colorant);

// The status numbers whose message is about supplies.
bool IsSupplyStatus(int statusNumber);
