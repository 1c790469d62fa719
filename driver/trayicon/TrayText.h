// The texts the status icon shows: its tooltip and balloon lines, cut to the shell's
// fixed fields. Pure, so the cutting rules are tested without a shell.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "status/DecodedStatus.h"

// Whether a byte starts a double-byte character in the text's code page.
using LeadBytePredicate = std::function<bool(unsigned char)>;

// The first bytes of text that fit in maxBytes without splitting a double-byte character.
// A lead byte whose trail byte is missing is dropped.
std::string CutText(const std::string& text, size_t maxBytes, const LeadBytePredicate& isLead);

// Line breaks become blanks, runs of blanks one blank, and the ends are trimmed.
std::string OneLine(const std::string& text);

// Text for a field of `field` bytes, terminator included: the whole text if it fits,
// else as much as fits followed by "...".
std::string FitField(const std::string& text, size_t field, const LeadBytePredicate& isLead);

// "PRINTER: message", or the printer alone without a message, fitted to the field.
std::string TooltipText(const std::string& printer, const std::string& message, size_t field,
                        const LeadBytePredicate& isLead);

// The message the tooltip and the balloon show for a status, on one line: the status's
// message (its lines, one sentence each, joined by "; "), and where only a consumable makes it a warning, that consumable after it
// (runningLow holds one "%s" for the consumables' names).
std::string TrayMessage(const SDecodedStatus& status, const std::string& runningLow);
