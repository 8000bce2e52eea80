// The Adjust pages with a look-up table in the sheet over a scripted camera:
// a camera with a user tone block and a table to draw, and the helpers that
// type into, drag and read the page's controls and the LUT blocks the
// camera received.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "driver_api/driver_proc.h"
#include "driver_api/lut_params.h"
#include "scripted_camera.h"
#include "viewer/setup/lut_tone.h"
#include "viewer/setup/prop_setup_lut_adjust.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_slider.h"

namespace kdx::viewer::test {

template <class T>
std::vector<uint8_t> Bytes(const T& value) {
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

// The camera's user tone block: gain 2.0, gamma 1.0, contrast -10,
// brightness 5.
inline LutParams UserLut() {
    LutParams lut{};
    for (int c = 0; c < 3; ++c) {
        lut.brightness[c] = 5;
        lut.contrast[c] = -10;
        lut.gain[c] = 2.0f;
        lut.gamma[c] = 1.0f;
    }
    return lut;
}

class LutAdjustTest : public SetupSheetTest {
protected:
    enum { kGain, kGamma, kContrast, kBrightness };

    // Camera 1 (up to `count` cameras alike) of `type`, with the given
    // colour, LUT mode and packed colour temperature; word i of its table
    // is i x 64. `more` changes the cameras before they are opened.
    void OpenAdjust(int type, bool colour, int lutMode, int balance, int count = 1,
                    const std::function<void()>& more = {}) {
        std::vector<uint16_t> table(kLutWords);
        for (int i = 0; i < kLutWords; ++i) table[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 64);
        std::vector<uint8_t> tableBytes(table.size() * 2);
        std::memcpy(tableBytes.data(), table.data(), tableBytes.size());
        OpenCameras(count, [&] {
            for (int n = 1; n <= count; ++n)
                scripted::Camera(n).Property(CP_DEVICE_TYPE, type).Property(CP_COLOR, colour ? 1 : 0)
                    .BytesPerPixel(colour ? 3 : 1).Property(CP_COLOR_TEMPERATURE, balance)
                    .Property(CP_LUT_MODE, lutMode).Fill(DP_GET_LUT_PARAM, 1, Bytes(UserLut()))
                    .Fill(DP_GET_LUT, 2, tableBytes).Answer(DP_SET_LUT_PARAM, 1).Property(CP_UPLOAD_LUT, 0)
                    .Property(CP_EXTERNAL_SYNC_MODE, n - 1);
            if (more) more();
        });
    }
    static void Enter(QWidget* page, int id, const char* text) {
        auto* edit = Control<CKDXNumEdit>(page, id);
        edit->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
    static QString Text(QWidget* page, int id) { return Control<CKDXNumEdit>(page, id)->text(); }
    static int Position(QWidget* page, int id) { return Control<ScrollSlider>(page, id)->value(); }
    // The LUT parameter blocks the camera received.
    static std::vector<LutParams> SentLuts() {
        std::vector<LutParams> out;
        for (const scripted::Call& c : scripted::CallsOf(DP_SET_LUT_PARAM)) {
            LutParams lut{};
            if (c.payload.size() * 4 >= sizeof(lut)) std::memcpy(&lut, c.payload.data(), sizeof(lut));
            out.push_back(lut);
        }
        return out;
    }
    static bool AllChannels(const LutParams& l, float gain, float gamma, int contrast, int brightness) {
        for (int c = 0; c < 3; ++c)
            if (l.gain[c] != gain || l.gamma[c] != gamma || l.contrast[c] != contrast ||
                l.brightness[c] != brightness)
                return false;
        return true;
    }
};

}  // namespace kdx::viewer::test
