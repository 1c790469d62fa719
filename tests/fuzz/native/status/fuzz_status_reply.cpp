// Arbitrary status replies and channel numbers through decoding, the table search, the
// status object and its decisions and texts. The reply is copied into a buffer of exactly
// its size, so a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "status/StatusEnvironment.h"
#include "status/StatusFields.h"
#include "status/StatusInfo.h"
#include "status/StatusTexts.h"

namespace {

// A computer with a name and one address; the notification choices come from the input.
class CFuzzEnvironment : public CNoStatusEnvironment {
public:
    // Stands for several settings at once, so the bits read by NotifySetting and DailyLimit
    // overlap and one input byte drives both.
    uint8_t choiceBits = 0;
    uint32_t capabilities = 0;

    bool ComputerName(char* out, size_t size) override {
        std::snprintf(out, size, "%s", "PC1");
        return true;
    }
    // The needed size is stored before the buffer is looked at, so a call with a null buffer or
    // too little room still learns that 16 bytes are wanted and gets -8. The room must be read
    // first, because the same variable carries it in and the need out.
    int HostAddresses(const char*, char* buffer, int* size) override {
        const int room = *size;
        *size = 16;
        if (!buffer || room < 16) return -8;
        std::snprintf(buffer, 16, "%s", "192.168.0.10");
        return 1;
    }
    // The mode is the choice byte shifted by the low two bits of the code, modulo 3, so it stays
    // within 0 to 2 and can differ between codes. With choiceBits 0x85 and code 2, sound is 1,
    // mode is 0x21 % 3 = 0 and the result is 1.
    int NotifySetting(int code, int* sound, int* mode) override {
        *sound = choiceBits & 1;
        *mode = (choiceBits >> (code & 3)) % 3;
        return (choiceBits & 0x80) ? 1 : 0;
    }
    // Bit 0x40 chooses between the date that Today returns and 0, so both a limit noted today and
    // one without a date occur; bit 0x20 decides the result on its own.
    bool DailyLimit(uint32_t* date, uint32_t* bits) override {
        *date = (choiceBits & 0x40) ? 20260101 : 0;
        *bits = choiceBits;
        return (choiceBits & 0x20) != 0;
    }
    uint32_t Today() override { return 20260101; }
    int ChannelKind(uint32_t channel) override { return channel == 0x10000006 ? 1 : 0; }
    uint32_t ChannelOfKind(int kind) override { return kind == 1 ? 0x10000006u : 0u; }
    uint32_t ChannelCapabilities(uint32_t) override { return capabilities; }
};

CFuzzEnvironment g_env;

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Ids that are no multiple of 3 get a text with conversion directives and a line break in it, the
// other ones an empty text, apart from the three fixed ids. A composer that used a loaded text as
// a format would show itself here.
std::string Load(unsigned id) {
    switch (id) {
    case 1382: return " / ";
    case 3010: return "D";
    case 3011: return "T";
    default: return id % 3 ? "text %s %d %n\r\n- %s" : "";
    }
}

// The results are added to a volatile sum so that the calls are not dropped as unused. The other
// object may be null, as the caller passes whatever the creation gave.
void Exercise(CStatusObject& status, const CStatusObject* other) {
    volatile uint32_t sink = 0;
    sink += status.GetPrintingState() + status.GetSeverity() + status.GetNotifyItem();
    sink += status.IsPopupNeeded(nullptr) + status.IsNewPopup(other) + status.IsDailyLimitedPopupDue();
    sink += status.Compare(other) + status.IsKeepAtClose();
    int a = 0, b = 0;
    sink += status.GetAutoCommand(&a) + status.GetButtonInfo(&b) + status.GetDisplayFlags() + a + b;
    if (std::unique_ptr<StatusPictureInfo> p = status.GetPictureInfo()) sink += p->partKey + p->partCount;
    StatusDataBlock block;
    sink += status.HasReplyData(&block);
    sink += static_cast<uint32_t>(FormatStatusObjectFields(status).size());
    sink += static_cast<uint32_t>(ComposeMessage(status, Load).size() + ComposeDetailText(status, Load).size());
    sink += static_cast<uint32_t>(status.JobHostName().size());
    (void)sink;
}

}  // namespace

IStatusEnvironment& DefaultStatusEnvironment() { return g_env; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0 holds the switches, bytes 1 to 4 a little-endian number, byte 5 the notification
    // choices; the reply starts at byte 6 and is empty for an input of exactly six bytes.
    if (size < 6) return 0;
    const uint32_t channels[] = {0x10000006, 4, 0, Read32(data + 1)};
    const uint32_t channel = channels[data[0] & 3];
    g_env.capabilities = (data[0] & 4) ? 0x8004 : 0x0004;
    g_env.choiceBits = data[5];
    const std::vector<uint8_t> reply(data + 6, data + size);

    CStatusInfo info(&g_env);
    StatusDataBlock block;
    info.DecodeReply(&block, reply.data(), reply.size(), 1, (data[0] & 4) ? 0x200 : 0x100);

    // The job host field holds no zero byte when the reply fills it.
    if (reply.size() >= 64) info.CheckJobHost(reinterpret_cast<const char*>(reply.data()), 64);
    IsAddressText(reinterpret_cast<const char*>(reply.data()), reply.size());
    std::string text(reply.begin(), reply.end());
    ModelFromDeviceID(text.c_str());

    std::unique_ptr<CStatusObject> status(info.CreateStatusObject(channel, reply.data(), reply.size(), 0));
    // The option shares bytes 1 to 4 with the free channel number; without bit 3 it is the fixed
    // value 20.
    const int option = (data[0] & 8) ? static_cast<int>(Read32(data + 1) & 0xFFFF) : 20;
    std::unique_ptr<CStatusObject> optionStatus(info.CreateStatusObject(0, nullptr, 0, option));
    if (status) {
        Exercise(*status, optionStatus.get());
        // The merges work on a copy, so that the first object remains as decoded and can serve as
        // the earlier status in the second round.
        CStatusObject copy(*status);
        copy.MergeCommon(optionStatus.get());
        copy.MergeFrom(status.get());
        info.ChangeStatusInfo(&copy, (data[0] & 0x10) ? 1000 : option);
        Exercise(copy, status.get());
    }
    if (optionStatus) Exercise(*optionStatus, status.get());
    return 0;
}
