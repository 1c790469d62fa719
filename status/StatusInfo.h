// CStatusInfo: turns what the polling thread stored (a status reply, or an option code
// when there is none) into a status object through the constant status tables. It keeps
// no state; the system is reached through the installed status environment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "status/StatusData.h"
#include "status/StatusObject.h"
#include "status/StatusTables.h"

class IStatusEnvironment;

class CStatusInfo {
public:
    explicit CStatusInfo(IStatusEnvironment* env = nullptr);

    // 1 when the block was filled, 0 when the reply is malformed. Never reads outside the
    // reply.
    int DecodeReply(StatusDataBlock* block, const uint8_t* reply, size_t size, int kind, uint32_t tableSelector);
    // JOB_NONE, JOB_THIS_OR_UNDECIDED or JOB_OTHER for a job host name of `length` bytes.
    int CheckJobHost(const char* name, size_t length);
    // Number of records found (0 to 16) into results.
    int SearchStatusInfo(int kind, int code, uint32_t tableSelector, const StatusDataBlock* block,
                         const StatusRecord* results[STATUS_MAX_RECORDS], uint32_t selectionFlags);

    // A new status object owned by the caller, or null. reply null: a status without
    // reply, found by the option code.
    CStatusObject* CreateStatusObject(uint32_t channel, const uint8_t* reply, size_t size, int optionCode);
    // 1 when the object now shows that status number (or already did), 0 when the number
    // has no record.
    int ChangeStatusInfo(CStatusObject* object, int statusNumber);

private:
    // The reply's own bytes: 0 malformed, 1 decoded, 2 decoded but another computer's job,
    // whose status DecodeReply then reads anew through the tables.
    int DecodeReplyBytes(StatusDataBlock* block, const uint8_t* reply, size_t size);
    IStatusEnvironment& Env() const;
    IStatusEnvironment* m_env;
};

// 1 if the text (up to length or a zero byte) is a dotted IPv4 address.
int IsAddressText(const char* text, size_t length);
// The model in a device ID: the text after "MDL:" up to the next ";"; " " when missing.
std::string ModelFromDeviceID(const char* deviceId);
