// Writing a CAMERAINFOHEADER as a .cih file: one "key : value" line per
// entry, CR LF line ends, numbers in the C locale, and the IRIG and TRVA data
// blocks as a 32-bit little-endian byte count followed by the bytes.
#include "camera_control/files/cih.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/replace_file.h"
#include "driver_api/driver_proc.h"

namespace {

// The content of a .cih file as it is built, line by line.
class CihText {
public:
    // Appends the bytes as they are, without escaping. Like the other appenders it returns the
    // object itself, so one output line can be written as a chain that closes with End().
    CihText& Text(std::string_view text) {
        out_.append(text);
        return *this;
    }

    // A text field, up to its terminating NUL or the end of the array.
    CihText& Field(const char (&field)[kCihTextLength]) {
        // strnlen stops at the array's end, so a field filled to its last byte without a NUL is
        // written whole and nothing after it is read.
        out_.append(field, ::strnlen(field, kCihTextLength));
        return *this;
    }

    // printf "%d" with an optional zero-padded width ("%02d", "%06d").
    CihText& Int(int32_t value, int zeroWidth = 0) {
        char digits[16];
        // Negating in 64 bits keeps the lowest value valid: -2147483648 becomes 2147483648, which
        // int32_t cannot hold. Its ten digits fit the buffer, so to_chars cannot run out of room.
        int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
        auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
        int length = static_cast<int>(result.ptr - digits);
        if (value < 0)
            out_.push_back('-');
        // The sign goes out before the zeros and counts towards the width, as in printf: Int(-5,
        // 4) starts with pad = 2, adds two zeros and gives "-005". A number longer than the width
        // is never cut.
        for (int pad = length + (value < 0 ? 1 : 0); pad < zeroWidth; ++pad)
            out_.push_back('0');
        out_.append(digits, static_cast<size_t>(length));
        return *this;
    }

    // printf "%x": the bits as unsigned, lower-case hexadecimal.
    CihText& Hex(int32_t value) {
        char digits[16];
        // The cast makes a negative value print as its two's complement bits: -1 gives "ffffffff",
        // the longest possible result.
        auto result = std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(value), 16);
        out_.append(digits, result.ptr);
        return *this;
    }

    // printf "%3.1f".
    CihText& Fixed1(double value) {
        // Large enough for any double in fixed notation: the greatest has 309 digits before the
        // point, to which a sign, the point and one decimal are added. to_chars ignores the
        // locale, so the decimal mark is a point everywhere.
        char digits[400];
        auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
        std::string_view text(digits, static_cast<size_t>(result.ptr - digits));
        for (size_t pad = text.size(); pad < 3; ++pad)
            out_.push_back(' ');
        out_.append(text);
        return *this;
    }

    CihText& Bytes(const uint8_t* data, size_t size) {
        // The data may contain NUL, CR or LF bytes. They are kept unchanged, so after this call
        // the content is no longer pure text and its length must come from size().
        out_.append(reinterpret_cast<const char*>(data), size);
        return *this;
    }

    CihText& LittleEndian32(int32_t value) {
        auto bits = static_cast<uint32_t>(value);
        // Shifting takes the lowest byte first whatever the byte order of the machine: 300 (0x12C)
        // is appended as 2C 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            out_.push_back(static_cast<char>((bits >> shift) & 0xFF));
        return *this;
    }

    CihText& End() { return Text("\r\n"); }

    // The reference is to the member itself, so it is valid only while this object lives, and a
    // later append may move the characters behind data().
    const std::string& Content() const { return out_; }

private:
    std::string out_;
};

// A null result means that the code is not a two-stage mode; WriteTriggerMode relies on it to
// leave the line out.
const char* TwoStageName(int32_t triggerMode) {
    switch (triggerMode) {
    case TRIGGER_TWO_STAGE_1_1: return "TwoStage1/1";
    case TRIGGER_TWO_STAGE_1_2: return "TwoStage1/2";
    case TRIGGER_TWO_STAGE_1_4: return "TwoStage1/4";
    case TRIGGER_TWO_STAGE_1_8: return "TwoStage1/8";
    default: return nullptr;
    }
}

// Modes with a plain line return from the switch. The two-stage codes reach the default branch and
// are handled by the name lookup below it.
void WriteTriggerMode(CihText& out, const CAMERAINFOHEADER& hdr) {
    switch (hdr.triggerMode) {
    case TRIGGER_START: out.Text("Trigger Mode : Start").End(); return;
    case TRIGGER_CENTER: out.Text("Trigger Mode : Center").End(); return;
    case TRIGGER_END: out.Text("Trigger Mode : End").End(); return;
    case TRIGGER_RANDOM: out.Text("Trigger Mode : Random ").Int(hdr.randomFrames).End(); return;
    // A positive manualFrames counts from 1, so the frame at that position is included: with 1000
    // frames in total, 300 gives 1000 - 300 + 1 = 701 and 1 gives 1000. Zero gets no extra frame
    // and gives 1000 too. The subtraction runs in 64 bits so that it cannot overflow before the
    // result is narrowed.
    case TRIGGER_MANUAL: {
        // The line carries the frames from the manual position to the end.
        int64_t frames = static_cast<int64_t>(hdr.originalTotalFrame) - hdr.manualFrames +
                         (hdr.manualFrames > 0 ? 1 : 0);
        out.Text("Trigger Mode : Manual ").Int(static_cast<int32_t>(frames)).End();
        return;
    }
    case TRIGGER_RANDOM_RESET: out.Text("Trigger Mode : RandomR ").Int(hdr.randomFrames).End(); return;
    case TRIGGER_RANDOM_CENTER: out.Text("Trigger Mode : RandomC ").Int(hdr.randomFrames).End(); return;
    case TRIGGER_RANDOM_MANUAL:
        out.Text("Trigger Mode : RandomM ").Int(hdr.randomFrames).Text(" ").Int(hdr.randomMFrames2).End();
        return;
    default: break;
    }
    // With LtoH 10, delay 5 and HtoL 20 the 1/2 mode gives "Trigger Mode : TwoStage1/2
    // LtoH10(Delay5) HtoL20".
    if (const char* name = TwoStageName(hdr.triggerMode)) {
        out.Text("Trigger Mode : ").Text(name);
        out.Text(" LtoH").Int(hdr.twoStageLtoH).Text("(Delay").Int(hdr.twoStageDelay);
        out.Text(") HtoL").Int(hdr.twoStageHtoL).End();
    }
    // Any other code: no trigger line.
}

// A negative value stands for "not set": the key is still written, with nothing after it, so the
// line keeps its place in the file. Zero counts as a value and is written.
void WriteOptionalInt(CihText& out, std::string_view key, int32_t value) {
    out.Text(key);
    if (value >= 0)
        out.Int(value);
    out.End();
}

// A code without a case is written as "Unknown", so the line is left out only for a PNM picture
// whose depth has no name.
void WriteFileFormat(CihText& out, const CAMERAINFOHEADER& hdr) {
    const char* name = "Unknown";
    switch (hdr.fileFormat) {
    case CIH_FORMAT_BMP: name = "Bmp"; break;
    case CIH_FORMAT_TIFF: name = "Tiff"; break;
    case CIH_FORMAT_JPEG: name = "Jpeg"; break;
    case CIH_FORMAT_RAW: name = "Raw"; break;
    case CIH_FORMAT_AVI: name = "Avi"; break;
    case CIH_FORMAT_RAWW: name = "Raww"; break;
    case CIH_FORMAT_PNG: name = "Png"; break;
    case CIH_FORMAT_QTIF: name = "Qtif"; break;
    case CIH_FORMAT_PNM:
        // PNM is one format code for three file kinds, so the depth picks the name. It is the
        // header's own colorBit, not the per-sample value that BuildCih writes on the "Color Bit"
        // line.
        if (hdr.colorBit == 1)
            name = "Pbm";
        else if (hdr.colorBit == 8)
            name = "Pgm";
        else if (hdr.colorBit == 24)
            name = "Ppm";
        else
            return;  // no line for another depth
        break;
    default: break;
    }
    out.Text("File Format : ").Text(name).End();
}

// A data block: the key, at once the byte count, the bytes, CR LF. A record
// without the block, or whose length exceeds the block, cannot be written.
bool WriteDataBlock(CihText& out, std::string_view key, const std::vector<uint8_t>& block,
                    int32_t length) {
    // The negative test must come before the cast, which would turn -1 into a huge size. A length
    // shorter than the block is accepted and writes just that many leading bytes; zero is accepted
    // too if the block is not empty.
    if (block.empty() || length < 0 || static_cast<size_t>(length) > block.size())
        return false;
    // The count follows the colon with no space between. For three bytes the key is followed by 03
    // 00 00 00, the three bytes and CR LF; the count does not include the CR LF.
    out.Text(key).LittleEndian32(length).Bytes(block.data(), static_cast<size_t>(length)).End();
    return true;
}

// False means only that the every-frame data cannot be written. A mode without a case adds no
// lines and counts as success.
bool WriteIrig(CihText& out, const CAMERAINFOHEADER& hdr) {
    switch (hdr.irigMode) {
    case CIH_IRIG_TRIGGER_FRAME:
        out.Text("IRIG Mode : Trigger Frame").End();
        // Only the year is padded, so 7 March 2005 is written as 2005/3/7, followed by (DoY 66).
        out.Text("IRIG Date : ").Int(hdr.irigYear, 4).Text("/").Int(hdr.irigMonth).Text("/").Int(hdr.irigDay);
        out.Text("(DoY ").Int(hdr.irigDayOfYear).Text(")").End();
        out.Text("IRIG Time : ").Int(hdr.irigHour, 2).Text(":").Int(hdr.irigMinute, 2).Text(":");
        // The microseconds need all six digits to read as a decimal fraction: 42 must become
        // ".000042", since ".42" would mean 420000.
        out.Int(hdr.irigSecond, 2).Text(".").Int(hdr.irigMicrosecond, 6).End();
        return true;
    case CIH_IRIG_EVERY_FRAME:
        if (hdr.irigData.empty())
            return false;
        out.Text("IRIG Mode : Every Frame").End();
        // This can still fail on the length after the mode line has been appended. That does no
        // harm, because CihFileSave drops the whole text when it gets false.
        return WriteDataBlock(out, "IRIG Data :", hdr.irigData, hdr.irigDataLength);
    case CIH_IRIG_FILE:
        out.Text("IRIG Mode : File").End();
        out.Text("IRIG File : ").Field(hdr.irigFileName).End();
        return true;
    default: return true;
    }
}

// Follows the same contract as WriteIrig: false only for a data block that cannot be written, true
// when the mode calls for no lines.
bool WriteTrva(CihText& out, const CAMERAINFOHEADER& hdr) {
    switch (hdr.trvaMode) {
    case CIH_TRVA_ON_CIH:
        if (hdr.trvaData.empty())
            return false;
        out.Text("TRVA Mode : On Cih").End();
        return WriteDataBlock(out, "TRVA Data :", hdr.trvaData, hdr.trvaDataLength);
    case CIH_TRVA_FILE:
        out.Text("TRVA Mode : File").End();
        out.Text("TRVA File : ").Field(hdr.trvaFileName).End();
        return true;
    default: return true;
    }
}

// The file and number lines depend on the mode line: for an unlisted board the early return leaves
// out all three.
void WriteAnalogBoard(CihText& out, const CAMERAINFOHEADER& hdr) {
    if (hdr.analogBoardMode == CIH_ANALOG_PCI3525)
        out.Text("AnalogBoard Mode : PCI-3525").End();
    else if (hdr.analogBoardMode == CIH_ANALOG_AD12_16U)
        out.Text("AnalogBoard Mode : AD12-16U(PCI)EH").End();
    else
        return;
    out.Text("AnalogBoard File : ").Field(hdr.analogBoardFile).End();
    out.Text("AnalogBoard Num : ").Int(hdr.analogBoardNum).End();
}

void WritePalette(CihText& out, const CAMERAINFOHEADER& hdr) {
    const char* mode = nullptr;
    switch (hdr.paletteMode) {
    case CIH_PALETTE_8BIT: mode = "8Bit"; break;
    case CIH_PALETTE_10BIT: mode = "10Bit"; break;
    case CIH_PALETTE_16BIT: mode = "16Bit"; break;
    default: return;
    }
    out.Text("PALETTE Mode : ").Text(mode).End();
    out.Text("PALETTE File : ").Field(hdr.paletteFileName).End();
}

void WriteEvents(CihText& out, const CAMERAINFOHEADER& hdr) {
    if (hdr.eventMarkerCount < 1)
        return;
    // The record holds ten markers; a larger count writes those ten.
    int32_t count = hdr.eventMarkerCount > kCihMaxEventMarkers ? kCihMaxEventMarkers : hdr.eventMarkerCount;
    out.Text("Number Of Event Marker : ").Int(count).End();
    // The keys count from 1 and the array from 0, so "Event Frame1" takes eventFrames[0]. The
    // clamped count keeps the index inside the array.
    for (int32_t i = 1; i <= count; ++i)
        out.Text("Event Frame").Int(i).Text(" : ").Int(hdr.eventFrames[i - 1]).End();
}

void WriteColorMatrix(CihText& out, const CAMERAINFOHEADER& hdr) {
    // One element of -1 marks the matrix as not set. The test runs over all elements before any
    // output, so a partly filled matrix never leaves single rows in the file.
    for (int32_t value : hdr.colorMatrix)
        if (value == -1)
            return;
    static constexpr const char* kRows[3] = {"Color Matrix R : ", "Color Matrix G : ", "Color Matrix B : "};
    for (int row = 0; row < 3; ++row) {
        // The matrix is stored row by row: row 1 starts at element 3, so the G line holds elements
        // 3, 4 and 5 separated by colons.
        const int32_t* m = hdr.colorMatrix + row * 3;
        out.Text(kRows[row]).Int(m[0]).Text(":").Int(m[1]).Text(":").Int(m[2]).End();
    }
}

void WritePiezo(CihText& out, const CAMERAINFOHEADER& hdr) {
    if (!hdr.piezoEnabled)
        return;
    out.Text("PIEZO Slice : ").Int(hdr.piezoSlice).End();
    out.Text("PIEZO Repeat : ").Int(hdr.piezoRepeat).End();
    out.Text("PIEZO ZStroke[um] : ").Int(hdr.piezoZStroke).End();
    out.Text("PIEZO Time / Capture[ms] : ").Int(hdr.piezoTimePerCapture).End();
    out.Text(hdr.piezoAdAutoSetup ? "PIEZO AD AutoSetup : On" : "PIEZO AD AutoSetup : Off").End();
    // The interval and repeat lines appear only for a timelapse recording; the trigger and
    // data-drop lines after them do not depend on it.
    if (hdr.piezoTimelapse) {
        out.Text("PIEZO Timelaps Interval[s] : ").Int(hdr.piezoTimelapseInterval).End();
        out.Text("PIEZO Timelaps Repeat : ").Int(hdr.piezoTimelapseRepeat).End();
    }
    out.Text("PIEZO Trigger Times : ").Int(hdr.piezoTriggerTimes).End();
    out.Text("PIEZO DataDrop Times : ").Int(hdr.piezoDataDropTimes).End();
}

// Builds the file content; false when a data block the modes call for is
// missing (the content then ends before that block).
bool BuildCih(CihText& out, const CAMERAINFOHEADER& hdr) {
    out.Text("#Camera Information Header").End();
    out.Text("Date : ").Int(hdr.dateYear).Text("/").Int(hdr.dateMonth).Text("/").Int(hdr.dateDay).End();
    out.Text("Time : ").Int(hdr.timeHour, 2).Text(":").Int(hdr.timeMinute, 2).End();
    out.Text("Camera Type : ").Field(hdr.cameraType).End();
    out.Text("Camera ID : ").Int(hdr.cameraId).End();
    out.Text("Scene Name : ").Field(hdr.sceneName).End();
    // Session numbers start at 1. Mapping anything lower to -1 makes WriteOptionalInt leave the
    // value empty, where it would otherwise write a 0.
    WriteOptionalInt(out, "Session Number : ", hdr.sessionNumber >= 1 ? hdr.sessionNumber : -1);
    out.Text("Record Rate(fps) : ").Int(hdr.recordRate).End();
    out.Text("Shutter Speed(s) : 1/").Int(hdr.shutterSpeed).End();
    WriteTriggerMode(out, hdr);
    out.Text("Gamma Correction : ");
    // A negative gamma means "not set" and leaves the value empty, as WriteOptionalInt does for
    // integers.
    if (hdr.gammaCorrection >= 0.0)
        out.Fixed1(hdr.gammaCorrection);
    out.End();
    WriteOptionalInt(out, "Gain Level: ", hdr.gainLevel);
    out.Text("Color Temperature : ").Field(hdr.colorTemperature).End();
    WriteOptionalInt(out, "Color Balance R : ", hdr.colorBalanceR);
    WriteOptionalInt(out, "Color Balance G : ", hdr.colorBalanceG);
    WriteOptionalInt(out, "Color Balance B : ", hdr.colorBalanceB);
    out.Text("Original Total Frame : ").Int(hdr.originalTotalFrame).End();
    out.Text("Total Frame : ").Int(hdr.totalFrame).End();
    out.Text("Start Frame : ").Int(hdr.startFrame).End();
    out.Text("Correct Trigger Frame : ").Int(hdr.correctTriggerFrame).End();
    out.Text("Save Step : ").Int(hdr.saveStep).End();
    out.Text("Image Width : ").Int(hdr.imageWidth).End();
    out.Text("Image Height : ").Int(hdr.imageHeight).End();
    if (hdr.isRawBayer)
        out.Text("Color Type : RawBayer").End();
    else if (hdr.isColor)
        out.Text("Color Type : Color").End();
    else
        out.Text("Color Type : Mono").End();
    // Raw Bayer data has one sample a pixel: a 24- or 48-bit depth names
    // three samples and is written per sample.
    int32_t colorBit = hdr.colorBit;
    // 24 becomes 8 and 48 becomes 16. Only the local copy changes, so WriteFileFormat still sees
    // the full depth in the header.
    if (hdr.isRawBayer && (colorBit == 24 || colorBit == 48))
        colorBit /= 3;
    out.Text("Color Bit : ").Int(colorBit).End();
    WriteFileFormat(out, hdr);
    out.Text("EffectiveBit Depth : ").Int(hdr.effectiveBitDepth).End();
    if (hdr.effectiveBitSide == 0)
        out.Text("EffectiveBit Side : Higher").End();
    else if (hdr.effectiveBitSide == 1)
        out.Text("EffectiveBit Side : Lower").End();
    out.Text("Comment Text : ").Field(hdr.commentText).End();
    // Both run before the remaining lines, and a failure in the first skips the second.
    if (!WriteIrig(out, hdr) || !WriteTrva(out, hdr))
        return false;
    WriteAnalogBoard(out, hdr);
    WritePalette(out, hdr);
    if (hdr.chromaMode >= 3 && hdr.chromaMode <= 10)
        out.Text("Chroma Mode : ").Int(hdr.chromaMode).End();
    out.Text(hdr.adjustTriggerPoint == 1 ? "Adjust Trigger Point : On" : "Adjust Trigger Point : Off").End();
    if (hdr.fileFormat != CIH_FORMAT_AVI && hdr.saveFileNamesDisplayed)
        out.Text("Save-File Names : Displayed Frame").End();
    WriteEvents(out, hdr);
    // Here -1 means "not set" and drops the whole line, key included; 0 is a real value and is
    // written. The edge enhancement below follows the same rule, while the geometric bits use 0
    // for "not set".
    if (hdr.shutterType2Usec != -1)
        out.Text("Shutter Type2(usec) : ").Int(hdr.shutterType2Usec).End();
    if (hdr.edgeEnhance != -1)
        out.Text("Edge Enhance : ").Int(hdr.edgeEnhance).End();
    if (hdr.geometric != 0)
        out.Text("Geometric : ").Hex(hdr.geometric).End();
    WriteColorMatrix(out, hdr);
    WritePiezo(out, hdr);
    if (hdr.autoExposure)
        out.Text("Auto Exposure : On").End();
    for (int i = 0; i < 3; ++i)
        out.Text("Not Use : ").End();
    return true;
}

}  // namespace

// Returns 1 on success and 0 on any failure. The whole text is built in memory first, so the
// target file is not touched until the content is known to be complete.
extern "C" int CihFileSave(const char* path, CAMERAINFOHEADER* hdr) {
    if (!path || !hdr)
        return 0;
    try {
        CihText out;
        bool complete = BuildCih(out, *hdr);
        // A header whose data block is missing is not put in place: the
        // file keeps its earlier content (or stays absent).
        if (!complete)
            return 0;
        // The size is passed on explicitly because the IRIG and TRVA blocks may contain NUL bytes.
        return kdx::ReplaceFileContents(path, out.Content().data(), out.Content().size()) ? 1 : 0;
    } catch (...) {
        // Appending can throw when memory runs out, and no exception may leave a function that C
        // code can call.
        return 0;
    }
}
