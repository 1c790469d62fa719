/*
 * Keeps a printer's state as numbers by name, raw byte overrides and one fault, and builds the
 * device ID, channel list, status replies and command answers from it on request. Control lines,
 * timed scenario steps and steps triggered by a command all change that state through Apply, which
 * splits the words and hands them to Set or SetFault. A command's answer is built before its steps
 * run, so their effect shows only in what is asked afterwards. Drop and Hang leave the bytes built
 * here as they are; the caller learns of them through Fault().
 */
#include "driver/printersim/SimPrinter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wire/Ber.h"
#include "wire/Snmp.h"
#include "comm/ControlPacket.h"
#include "kxapi/KxStatusReply.h"

namespace {

// The named fields of the control port and the reply's place each one fills.
struct FieldPlace {
    const char* name;
    KxReplyField field;
    long initial;
};

// One table drives the constructor, Set, Describe and StatusReply, so a new row is given its
// initial value, can be set, is listed and reaches the reply without further code.
const FieldPlace kFields[] = {
    {"protoerr", KXF_PROTOCOL_ERROR, 0}, {"activity", KXF_ACTIVITY, 0},   {"status", KXF_STATUS, 1000},
    {"detailA", KXF_DETAIL_A, 0},        {"detailB", KXF_DETAIL_B, 0},    {"mode", KXF_MODE, 0},
    {"detail", KXF_DETAIL, 0},           {"bits", KXF_CONDITION, 0},      {"toner", KXF_TONER, 80},
    {"second", KXF_SECOND, 0xFF},        {"papersize", KXF_PAPER_SIZE, 2}, {"paperlevel", KXF_PAPER_LEVEL, 100},
    {"tray", KXF_TRAY, 1},
};

// Consumables-low switches of the condition word ("bits"), named by what is low:
// bit 6 is the toner, bit 0 the second consumable (the drum unit).
struct LowSwitch {
    const char* name;
    long bit;
};
const LowSwitch kLowSwitches[] = {{"tonerlow", 0x0040}, {"secondlow", 0x0001}};

// kLocalAnswer and kSnmpValue are the lengths of well-formed answers; under the Malformed fault
// OnCommand uses 16 and SnmpAnswer 19 instead.
const size_t kHostSize = kKxReplyHostSize, kReplySize = kKxReplySize, kLocalAnswer = 20, kSnmpValue = 24;

// Base 0 lets the prefix choose the base: "0x40" gives 64, "010" gives 8. The whole text must be
// used up, so "12x" is refused, and `out` keeps its value on failure.
bool ParseNumber(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (!end || *end != '\0') return false;
    out = v;
    return true;
}

}  // namespace

// Quotes are dropped and only switch blanks between separator and text: host="a b" tray=2 gives
// the words host=a b and tray=2. `any` tells an empty quoted word from no word, so "" still counts
// as one. A quote left open runs to the end of the line.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inQuotes = false, any = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

std::string HexBytes(const uint8_t* data, size_t length) {
    std::string out;
    char pair[4];
    for (size_t i = 0; i < length; ++i) {
        // The blank goes before each byte but the first, so 01 and AB give "01 AB" with none at
        // the end.
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", data[i]);
        out += pair;
    }
    return out;
}

// An unknown word leaves `fault` as it was.
bool ParseFault(const std::string& word, SimFault& fault) {
    if (word == "none") fault = SimFault::None;
    else if (word == "drop") fault = SimFault::Drop;
    else if (word == "hang") fault = SimFault::Hang;
    else if (word == "malformed") fault = SimFault::Malformed;
    else if (word == "model") fault = SimFault::Model;
    else if (word == "late") fault = SimFault::Late;
    else return false;
    return true;
}

CSimPrinter::CSimPrinter(const std::string& model, bool network) : m_model(model), m_network(network) {
    // Describe and StatusReply read these names with at(), which throws for a missing one.
    // "length" and "delay" are not seeded; their readers use find() and a default.
    for (const FieldPlace& f : kFields) m_numbers[f.name] = f.initial;
}

// The text fields come first because their values need not be numbers; whatever follows needs a
// numeric value. A refusal leaves the state unchanged and puts the reason in `error`.
bool CSimPrinter::Set(const std::string& name, const std::string& value, std::string& error) {
    if (name == "host") {
        if (value.size() > kHostSize) {
            error = "host is longer than 64 characters";
            return false;
        }
        m_host = value;
        return true;
    }
    if (name == "community") {
        m_community = value;
        return true;
    }
    if (name == "model") {
        // DeviceId puts the model between semicolons, so one inside the name would end the MDL
        // entry early.
        if (value.empty() || value.find(';') != std::string::npos) {
            error = "bad model";
            return false;
        }
        m_model = value;
        return true;
    }
    long v = 0;
    if (!ParseNumber(value, v)) {
        error = "not a number: " + value;
        return false;
    }
    if (name.compare(0, 4, "byte") == 0) {
        long at = -1;
        // StatusReply uses N as an index without checking it again, so the bound has to hold here.
        // A bare "byte" fails too, as the empty rest is no number.
        if (!ParseNumber(name.substr(4), at) || at < 0 || at >= static_cast<long>(kReplySize) || v < -1 || v > 255) {
            error = "byteN needs N below 256 and a value 0..255 (-1 removes it)";
            return false;
        }
        if (v < 0) m_bytes.erase(static_cast<int>(at));
        else m_bytes[static_cast<int>(at)] = static_cast<int>(v);
        return true;
    }
    for (const LowSwitch& s : kLowSwitches) {
        if (name != s.name) continue;
        if (v != 0 && v != 1) {
            error = name + " must be 0 or 1";
            return false;
        }
        long& bits = m_numbers["bits"];
        // Only the switch's own bit changes: from bits 0, tonerlow=1 gives 0x40, secondlow=1 then
        // gives 0x41, and tonerlow=0 leaves 0x01.
        bits = v ? (bits | s.bit) : (bits & ~s.bit);
        return true;
    }
    if (name == "length" || name == "delay") {
        if (v < 0 || v > (name == "length" ? 4096 : 5000)) {
            error = name + " must be 0.." + (name == "length" ? "4096" : "5000");
            return false;
        }
        m_numbers[name] = v;
        return true;
    }
    for (const FieldPlace& f : kFields) {
        if (name != f.name) continue;
        // The upper limit depends on the reply field; negative numbers are refused for all of
        // them.
        const long max = KxReplyFieldMax(f.field);
        if (v < 0 || v > max) {
            error = name + " is out of range";
            return false;
        }
        m_numbers[name] = v;
        return true;
    }
    error = "unknown field " + name;
    return false;
}

std::string CSimPrinter::Describe() const {
    std::string out;
    char line[128];
    for (const FieldPlace& f : kFields) {
        std::snprintf(line, sizeof line, "%s=%ld\n", f.name, m_numbers.at(f.name));
        out += line;
    }
    out += "host=\"" + m_host + "\"\n";
    out += "model=" + m_model + "\n";
    const char* faults[] = {"none", "drop", "hang", "malformed", "model"};
    out += std::string("fault=") + faults[static_cast<int>(m_fault)];
    if (m_fault == SimFault::Model) out += " " + m_otherModel;
    out += "\n";
    for (const auto& b : m_bytes) {
        std::snprintf(line, sizeof line, "byte%d=%d\n", b.first, b.second);
        out += line;
    }
    return out;
}

// The other model's name is replaced along with the fault, so changing to a fault without a name
// clears the old one.
void CSimPrinter::SetFault(SimFault fault, const std::string& otherModel) {
    m_fault = fault;
    m_otherModel = otherModel;
}

int CSimPrinter::DelayMs() const {
    auto it = m_numbers.find("delay");
    return it != m_numbers.end() ? static_cast<int>(it->second) : 0;
}

std::string CSimPrinter::DeviceId() const {
    // Under the Model fault both MDL and DES carry the other name, so the ID stays consistent in
    // itself.
    const std::string& model = m_fault == SimFault::Model ? m_otherModel : m_model;
    return "MFG:KARVO;MDL:" + model + ";CMD:PJL,PCLXL;CLS:PRINTER;DES:KARVO " + model + ";";
}

std::vector<uint8_t> CSimPrinter::Channels() const {
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v) {
        // Lowest byte first: 0x10000006 is written as 06 00 00 10.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // A local printer gives one entry of 8 bytes with attributes 0x0004. A network one gives 16
    // bytes: the first entry's attributes become 0x8004, and channel 4 follows with 0x8000.
    const uint32_t net = m_network ? 0x8000 : 0;
    put(0x10000006);
    put(0x0004 | net);
    if (m_network) {
        put(4);
        put(net);
    }
    return out;
}

// Has to agree with the numbers that Channels lists.
bool CSimPrinter::HasChannel(uint32_t number) const { return number == 0x10000006 || (m_network && number == 4); }

// Channel 4 exists on a network printer but gives no status.
bool CSimPrinter::CanGiveStatus(uint32_t number) const { return number == 0x10000006; }

// The reply is filled at full size and only then cut to "length", so fields and overrides have
// room to be written even when a short reply is wanted.
std::vector<uint8_t> CSimPrinter::StatusReply() const {
    auto it = m_numbers.find("length");
    size_t size = it != m_numbers.end() ? static_cast<size_t>(it->second) : kReplySize;
    std::vector<uint8_t> r = EmptyStatusReply();
    if (size > r.size()) r.resize(size, 0);
    for (const FieldPlace& f : kFields) PutReplyField(r, f.field, m_numbers.at(f.name));
    PutReplyHost(r, m_host);
    // Written after the fields and the host, so a raw byte wins over whatever field shares its
    // place.
    for (const auto& b : m_bytes) r[static_cast<size_t>(b.first)] = static_cast<uint8_t>(b.second);
    r.resize(size);
    if (m_fault == SimFault::Malformed) {
        // Alternate between a broken marker and a short reply, so both checks are met.
        static unsigned count = 0;
        // The count starts at 0 and is shared by all printers in the process: the first malformed
        // reply gets byte 16 cleared, the second is set to 200 bytes, and so on. A reply of 16
        // bytes or fewer has no byte 16 and takes the second way each time.
        if (++count % 2 && r.size() > 16) r[16] = 0x00;
        else r.resize(200);
    }
    return r;
}

// `id` is set only after the request has passed every check, so for a refused one OnCommand's -1
// stays and no scenario step runs.
std::vector<uint8_t> CSimPrinter::SnmpAnswer(const uint8_t* data, size_t length, int& id) {
    CSnmpPacket request(data, length);
    if (ParseSnmpPacket(request) != 0 || request.pduType != 0xA0) return {};
    if (!m_community.empty() && request.community != m_community) return {};  // as an agent would: silence
    std::vector<uint8_t> oid, value;
    // The size test must come before memcmp, which reads the whole prefix, and it also keeps `n`
    // below from wrapping under zero.
    if (GetBinding(request, 0, oid, value) < 0 || oid.size() < kCommandPrefixSize + 4 ||
        std::memcmp(oid.data(), kCommandPrefix, kCommandPrefixSize) != 0)
        return {};
    const uint8_t* command = oid.data() + kCommandPrefixSize + 4;
    const size_t n = oid.size() - kCommandPrefixSize - 4;
    id = n >= 2 ? command[1] : 0;

    std::vector<uint8_t> answer(m_fault == SimFault::Malformed ? 19 : kSnmpValue, 0);
    // Up to four command bytes are echoed and the ID is repeated at byte 5: the command FF 21 00
    // 00 gives an answer starting FF 21 00 00 00 21.
    for (size_t i = 0; i < n && i < 4; ++i) answer[i] = command[i];
    answer[5] = static_cast<uint8_t>(id);

    SnmpRawBinding binding;
    binding.oid = oid;
    binding.tag = kTagOctetString;
    binding.value = answer;
    // The request's own ID and community go back, which lets the sender match the answer to its
    // question.
    return SnmpEncodeMessage(kSnmpV1, request.community, kPduResponse, request.requestId, 0, 0, {binding});
}

std::vector<uint8_t> CSimPrinter::OnCommand(const uint8_t* data, size_t length) {
    if (!data || length == 0) return {};
    int id = -1;
    std::vector<uint8_t> answer;
    // 0x30 is the BER SEQUENCE tag that opens an SNMP message. Local packets start with 0xFF (at
    // least 4 bytes) or 0x71 (at least 2); anything else gets an empty answer and triggers no
    // step.
    if (data[0] == 0x30) {
        answer = SnmpAnswer(data, length, id);
    } else if ((data[0] == 0xFF && length >= 4) || (data[0] == 0x71 && length >= 2)) {
        id = data[1];
        answer.assign(m_fault == SimFault::Malformed ? 16 : kLocalAnswer, 0);
        answer[0] = data[0];
        answer[1] = data[1];
        // A 0x71 packet of 2 or 3 bytes leaves answer bytes 2 and 3 at zero.
        if (length >= 4) {
            answer[2] = data[2];
            answer[3] = data[3];
        }
    }
    if (id >= 0) RunCommandSteps(id);
    return answer;
}

// Pairs are applied from left to right and the first refused one ends the call; the pairs before
// it stay applied.
bool CSimPrinter::Apply(const std::vector<std::string>& words, std::string& error) {
    if (words.empty()) {
        error = "nothing to do";
        return false;
    }
    if (words[0] == "fault") {
        SimFault f;
        if (words.size() < 2 || !ParseFault(words[1], f) || (f == SimFault::Model && words.size() < 3)) {
            error = "fault drop|hang|malformed|model NAME|none";
            return false;
        }
        SetFault(f, f == SimFault::Model ? words[2] : std::string());
        return true;
    }
    if (words[0] != "set" || words.size() < 2) {
        error = "set NAME=VALUE ... or fault MODE";
        return false;
    }
    // "set NAME VALUE" as well as "set NAME=VALUE NAME=VALUE ...".
    if (words.size() == 3 && words[1].find('=') == std::string::npos) return Set(words[1], words[2], error);
    for (size_t i = 1; i < words.size(); ++i) {
        // The first '=' splits the word, so a value may hold further ones.
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos) {
            error = "expected NAME=VALUE: " + words[i];
            return false;
        }
        if (!Set(words[i].substr(0, eq), words[i].substr(eq + 1), error)) return false;
    }
    return true;
}

// These steps run again on each matching command; `done` counts for timed steps only.
void CSimPrinter::RunCommandSteps(int id) {
    for (Step& s : m_steps) {
        if (s.onCommand == -1 || s.onCommand == id) {
            std::string ignored;
            Apply(s.words, ignored);
        }
    }
}

// Steps are gathered in a local list and replace m_steps only when the whole text is accepted, so
// a refused scenario leaves the former one in force.
bool CSimPrinter::LoadScenario(const std::string& text, std::string& error) {
    std::vector<Step> steps;
    size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // The last line needs no line feed: `start` then becomes size + 1, which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> w = SplitWords(line);
        if (w.empty()) continue;
        Step s;
        size_t rest = 0;
        if (w[0] == "at" && w.size() >= 3) {
            char* e = nullptr;
            s.at = std::strtod(w[1].c_str(), &e);
            if (!e || *e || s.at < 0) {
                error = "line " + std::to_string(number) + ": bad time " + w[1];
                return false;
            }
            rest = 2;
        } else if (w[0] == "on" && w.size() >= 4 && w[1] == "command") {
            // "any" keeps the -1 that RunCommandSteps matches with every command.
            long id = -1;
            if (w[2] != "any" && (!ParseNumber(w[2], id) || id < 0 || id > 255)) {
                error = "line " + std::to_string(number) + ": bad command ID " + w[2];
                return false;
            }
            s.onCommand = static_cast<int>(id);
            rest = 3;
        } else {
            error = "line " + std::to_string(number) + ": expected \"at SECONDS ...\" or \"on command ID ...\"";
            return false;
        }
        s.words.assign(w.begin() + static_cast<long>(rest), w.end());
        // Check the step now, on a copy, so a bad scenario is refused before it runs.
        CSimPrinter probe(*this);
        if (!probe.Apply(s.words, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        steps.push_back(s);
    }
    m_steps = steps;
    return true;
}

// All due steps run in the order of the scenario text, not of their times, and each runs once.
void CSimPrinter::Tick(double seconds) {
    for (Step& s : m_steps) {
        if (s.onCommand != -2 || s.done || s.at > seconds) continue;
        s.done = true;
        std::string ignored;
        Apply(s.words, ignored);
    }
}

std::string CSimPrinter::Control(const std::string& line, const std::vector<std::string>& log, bool& quit) {
    std::vector<std::string> w = SplitWords(line);
    if (w.empty()) return "error: empty line\n";
    if (w[0] == "get") return Describe() + "ok\n";
    if (w[0] == "log") {
        std::string out;
        for (const std::string& l : log) out += l + "\n";
        return out + "ok\n";
    }
    if (w[0] == "quit") {
        quit = true;
        return "ok\n";
    }
    if (w[0] == "help")
        return "set NAME=VALUE ... | set NAME VALUE | get | fault drop|hang|malformed|model NAME|none | log | quit\nok\n";
    std::string error;
    // Words other than the four above are taken as a change; Apply gives the reason for those it
    // does not know.
    if (!Apply(w, error)) return "error: " + error + "\n";
    return "ok\n";
}
