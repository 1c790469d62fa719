// What the view reads of a status object, taken in one go.
#include "window/DialogView.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// winerror.h defines SEVERITY_ERROR, which the status object names as a constant.
#undef SEVERITY_ERROR
#include "resources/pwtres.h"
#include "status/DecodedStatusOf.h"
#include "status/DecodedSupplies.h"
#include "status/StatusObject.h"
#include "window/ColourBars.h"
#include "window/SpokenText.h"

namespace {
// Errors and warnings carry display flag 1: their status icon blinks.
const uint32_t kDisplayBlink = 0x1;
}  // namespace

namespace {
std::string WindowLines(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A colour printer's supplies beyond its toner line and drum bar, most urgent first, as
// lines under the detail: "Waste toner box 90 % full".
std::string OtherSupplyLines(const std::vector<SDecodedSupply>& supplies, const StringLoader& load) {
    std::vector<const SDecodedSupply*> others;
    for (const SDecodedSupply& s : supplies)
        if (s.kind != ESupplyKind::Toner && s.kind != ESupplyKind::Ink && s.kind != ESupplyKind::Drum)
            others.push_back(&s);
    std::stable_sort(others.begin(), others.end(), [](const SDecodedSupply* a, const SDecodedSupply* b) {
        return (a->condition != ESupplyCondition::Fine) > (b->condition != ESupplyCondition::Fine);
    });
    std::string lines;
    for (const SDecodedSupply* s : others) {
        std::string line;
        if (s->level.IsKnown())
            line = FillSpokenTemplate(load(s->receptacle ? IDS_ACC_SUPPLY_FULLNESS : IDS_ACC_SECOND).c_str(),
                                      s->label.c_str(), s->level.percent);
        else
            line = s->label;
        lines += "\r\n" + line;
    }
    return lines;
}
}  // namespace

void MakeViewStatus(CStatusObject& status, HMODULE module, SViewStatus* out,
                    const std::vector<KxSupplyRecord>& supplies) {
    SViewStatus& v = *out;
    v = SViewStatus{};
    v.statusNumber = status.StatusNumber();

    std::vector<char> buffer(1024, '\0');
    status.GetMessage(module, buffer.data(), static_cast<int>(buffer.size()));
    buffer.back() = '\0';
    v.message = buffer.data();
    std::fill(buffer.begin(), buffer.end(), '\0');
    status.GetDetailText(module, buffer.data(), static_cast<int>(buffer.size()));
    buffer.back() = '\0';
    v.detail = buffer.data();

    v.jobHost = status.JobHostName();
    v.buttonInfo = status.GetButtonInfo(&v.jobFigure);
    v.printingState = status.GetPrintingState();
    v.statusFlags = status.StatusFlags();
    v.displayFlags = status.GetDisplayFlags();
    StatusDataBlock block{};
    v.hasData = status.GetReplyData(&block) != 0;
    if (v.hasData) {
        std::memcpy(v.block, &block, sizeof v.block);
        // The levels as every face reads them.
        const StringLoader load = ModuleStringLoader(module);
        const SDecodedStatus d = DecodeStatus(status, load);
        if (const SDecodedSupply* toner = d.Toner()) v.tonerState = toner->level.state;
        v.secondState = d.Drum() ? d.Drum()->level.state : ELevelState::None;
        if (d.tray.present) v.paperState = d.tray.level.state;
        if (!supplies.empty()) {
            // The printer's own list: the toner line by colour, the message naming the
            // supply, the other supplies under the detail of a colour printer.
            SDecodedStatus listed = d;
            TakeSupplyList(listed, supplies, load);
            v.supplies = listed.supplies;
            if (IsSupplyStatus(v.statusNumber)) {
                v.message = WindowLines(listed.message);
                v.detail = WindowLines(listed.detail);
            }
            if (CColourBars::Wanted(v.supplies)) v.detail += OtherSupplyLines(v.supplies, load);
        }
    }

    if (std::unique_ptr<StatusPictureInfo> pic = status.GetPictureInfo()) {
        if (pic->pictureCount > 0) v.picture.printerBitmap = pic->pictures[0];
        if (pic->iconCount > 0) v.picture.statusIcon = pic->icons[0];
        v.picture.iconKey = static_cast<unsigned>(pic->iconKey);
        v.picture.overlays.assign(pic->parts, pic->parts + pic->partCount);
        v.picture.overlayKey = pic->partKey;
        v.picture.blink = (pic->displayFlags & kDisplayBlink) != 0;
    }
}

void CDialogView::ShowStatus(CStatusObject* status) {
    if (!status) return;
    SViewStatus view;
    MakeViewStatus(*status, m_module, &view, m_supplyRecords);
    ShowStatus(view);
}
