/*
 * Turns a raw printer reply into the status data block and works out whose job the printer is on.
 * DecodeReplyBytes checks the frame, copies fields from fixed offsets, settles a few status codes
 * itself and leaves the rest to CheckJobHost, which compares the host in the reply with this
 * computer's name or addresses. A result of 0 means no usable reply, 1 a finished block, and 2
 * another computer's job whose status must still be looked up in the tables.
 */
#include <cstring>

#include "foundation/ByteOrder.h"
#include "status/StatusEnvironment.h"
#include "status/StatusInfo.h"

namespace {

// Reply offsets of the supply and tray bytes, in block order from offset 18.
const uint8_t kSupplySource[19] = {119, 120, 121, 122, 125, 127, 129, 130, 131, 132,
                                   135, 136, 137, 138, 161, 162, 163, 164, 144};

bool IsBlank(char c) { return c == ' ' || c == '\0'; }

size_t TrimmedLength(const char* text, size_t length) {
    while (length > 0 && IsBlank(text[length - 1])) --length;
    return length;
}

}  // namespace

CStatusInfo::CStatusInfo(IStatusEnvironment* env) : m_env(env) {}

IStatusEnvironment& CStatusInfo::Env() const { return m_env ? *m_env : StatusEnvironment(); }

int CStatusInfo::DecodeReplyBytes(StatusDataBlock* block, const uint8_t* reply, size_t size) {
    if (!block) return 0;
    // Cleared before the checks, so a rejected reply leaves an all-zero block with valid 0.
    std::memset(block, 0, sizeof *block);
    // The highest reply offset read below is 164, so this minimum covers all the reads.
    if (!reply || size < STATUS_REPLY_MIN) return 0;
    if (reply[0] != 0xFF || reply[16] != 0xC2 || reply[3] < 0xF7) return 0;
    for (int i = 4; i < 16; ++i)
        if (reply[i] != 0) return 0;

    StatusDataBlock& b = *block;
    b.valid = 1;
    b.version = 100;
    b.protocolError = reply[2];
    b.statusCode = ReadLe16(reply + 18);
    b.activity = reply[17];
    b.detailCode = ReadLe16(reply + 41);
    b.detailA = ReadLe16(reply + 20);
    b.detailB = ReadLe16(reply + 22);
    b.mode = reply[36];
    b.condition = ReadBe16(reply + 117);
    for (size_t i = 0; i < sizeof kSupplySource; ++i) b.supply[i] = reply[kSupplySource[i]];
    const uint8_t* host = reply + 45;
    // The block is already zero, so a short name ends in zeros. A name of the full 64 bytes has no
    // terminator, which is why readers need its length as well.
    for (size_t i = 0; i < JOB_HOST_SIZE && host[i] != 0; ++i) b.jobHost[i] = static_cast<char>(host[i]);
    b.jobRelation = JOB_NONE;

    switch (b.statusCode) {
    case 1:
    case 1012:
        b.statusCode = 1012;
        b.jobRelation = JOB_OTHER;
        return 1;
    case 2:
        b.jobRelation = JOB_OTHER;
        return 1;
    // Code 16 counts only with activity 2 and then becomes code 4 without a job relation; with
    // another activity the filled block is wiped again and the reply is refused.
    case 16:
        if (b.activity != 2) {
            std::memset(block, 0, sizeof *block);
            return 0;
        }
        b.statusCode = 4;
        return 1;
    default:
        break;
    }
    if (b.mode != 0) return 1;
    b.jobRelation = static_cast<uint8_t>(CheckJobHost(b.jobHost, JOB_HOST_SIZE));
    if (b.jobRelation != JOB_OTHER) return 1;

    // Another computer's job: the tables tell how its status reads (StatusSearch.cpp).
    return 2;
}

// Tests the shape only: three dots, with one to three digits in each part. A part of 999 passes,
// an empty or four-digit part does not.
int IsAddressText(const char* text, size_t length) {
    if (!text) return 0;
    if (length > 1 && text[0] == '\\' && text[1] == '\\') {
        text += 2;
        length -= 2;
    }
    int dots = 0, digits = 0;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 3) return 0;
        } else if (c == '.') {
            if (digits == 0) return 0;
            ++dots;
            digits = 0;
        } else {
            return 0;
        }
    }
    return dots == 3 && digits > 0 ? 1 : 0;
}

int CStatusInfo::CheckJobHost(const char* name, size_t length) {
    if (!name || length == 0 || name[0] == '\0') return JOB_NONE;
    if (length >= 2 && name[0] == '\\' && name[1] == '\\') {
        name += 2;
        length -= 2;
    }
    const size_t n = TrimmedLength(name, length);

    IStatusEnvironment& env = Env();
    char computer[16] = "";
    if (!env.ComputerName(computer, sizeof computer)) computer[0] = '\0';
    computer[sizeof computer - 1] = '\0';
    for (size_t len = std::strlen(computer); len > 0 && computer[len - 1] == ' '; --len) computer[len - 1] = '\0';

    // Only blanks, or only the leading backslashes, were sent. That counts as another computer's
    // job once this computer's name is known; without that name nothing can be decided.
    if (n == 0) return computer[0] ? JOB_OTHER : JOB_THIS_OR_UNDECIDED;
    if (!computer[0]) return JOB_THIS_OR_UNDECIDED;

    if (IsAddressText(name, n)) {
        int size = 0;
        // The first call passes no buffer and must answer -8 with the size needed; the second
        // fills a buffer of that size. If either fails, the job stays undecided instead of being
        // called another computer's.
        if (env.HostAddresses(computer, nullptr, &size) != -8 || size <= 0) return JOB_THIS_OR_UNDECIDED;
        std::string buffer(static_cast<size_t>(size), '\0');
        int got = size;
        if (env.HostAddresses(computer, &buffer[0], &got) != 1) return JOB_THIS_OR_UNDECIDED;
        if (got > size) got = size;
        for (int slot = 0; slot + 16 <= got; slot += 16) {
            const char* address = buffer.data() + slot;
            // The length is bounded by the slot, so a text filling all 16 bytes does not run into
            // the next one.
            size_t len = strnlen(address, 16);
            if (len == n && std::memcmp(address, name, n) == 0) return JOB_THIS_OR_UNDECIDED;
        }
        return JOB_OTHER;
    }
    // Length and bytes must both match, so PC1 differs from PC10 and, as case counts, from pc1.
    return (std::strlen(computer) == n && std::memcmp(computer, name, n) == 0) ? JOB_THIS_OR_UNDECIDED : JOB_OTHER;
}

// The model needs its closing semicolon: "MDL:X1;" gives "X1", while "MDL:X1" at the end of the
// text gives a single space, as does a null ID.
std::string ModelFromDeviceID(const char* deviceId) {
    std::string model;
    if (deviceId) {
        if (const char* start = std::strstr(deviceId, "MDL:")) {
            start += 4;
            if (const char* end = std::strchr(start, ';')) model.assign(start, static_cast<size_t>(end - start));
        }
    }
    if (model.empty()) model = " ";
    return model;
}
