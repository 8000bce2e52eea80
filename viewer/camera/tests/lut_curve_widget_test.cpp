// The look-up-table curve painted offscreen and read back pixel by pixel.
#include <gtest/gtest.h>

#include <array>

#include <QImage>

#include "viewer/camera/lut_curve_widget.h"

namespace {

using kdx::viewer::CKDXLutCurveDlg;

CKDXLutCurveDlg::Curve Flat(int value) {
    CKDXLutCurveDlg::Curve curve;
    curve.fill(value);
    return curve;
}

CKDXLutCurveDlg::Curve Identity() {
    CKDXLutCurveDlg::Curve curve;
    for (int i = 0; i < 256; ++i) curve[i] = i;
    return curve;
}

QImage Grab(CKDXLutCurveDlg& dlg) { return dlg.grab().toImage(); }

const QColor kBackground(0, 30, 20);
const QColor kWhite(255, 255, 255);
const QColor kRed(220, 50, 0);
const QColor kGreen(20, 180, 20);
const QColor kBlue(20, 70, 255);

bool NearHas(const QImage& image, int x, int y, const QColor& colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(x + dx, y + dy) == colour) return true;
    return false;
}

// The colours met going down one column, each run once.
std::vector<QColor> ColumnRuns(const QImage& image, int x, int top, int bottom) {
    std::vector<QColor> runs;
    for (int y = top; y <= bottom; ++y) {
        QColor c = image.pixelColor(x, y);
        if (runs.empty() || runs.back() != c) runs.push_back(c);
    }
    return runs;
}

TEST(LutCurveWidget, PaintsThePlotGridAndAnIdentityDiagonal) {
    CKDXLutCurveDlg dlg;
    auto identity = Identity();
    dlg.SetCurve(0, identity.data());
    QImage image = Grab(dlg);

    // Plot rectangle 13..272 x 12..273, nothing outside.
    EXPECT_EQ(image.pixelColor(13, 12), kBackground);
    EXPECT_EQ(image.pixelColor(272, 273), kBackground);
    EXPECT_NE(image.pixelColor(12, 12), kBackground);
    EXPECT_NE(image.pixelColor(273, 273), kBackground);
    EXPECT_NE(image.pixelColor(13, 274), kBackground);
    // Minor, major and centre grid lines.
    EXPECT_EQ(image.pixelColor(48, 30), QColor(0, 50, 30));
    EXPECT_EQ(image.pixelColor(30, 240), QColor(0, 50, 30));
    EXPECT_EQ(image.pixelColor(80, 30), QColor(0, 80, 50));
    EXPECT_EQ(image.pixelColor(30, 208), QColor(0, 80, 50));
    EXPECT_EQ(image.pixelColor(144, 30), QColor(0, 110, 70));
    EXPECT_EQ(image.pixelColor(30, 144), QColor(0, 110, 70));
    EXPECT_EQ(image.pixelColor(30, 40), kBackground);

    // The diagonal from the lower left (15, 270) to the upper right (270, 15).
    for (int i : {0, 1, 64, 128, 200, 255})
        EXPECT_TRUE(NearHas(image, 15 + i, 270 - i, kWhite)) << i;
    EXPECT_FALSE(NearHas(image, 100, 270 - 200, kWhite));
}

TEST(LutCurveWidget, ColourCurvesLieOnePixelApart) {
    CKDXLutCurveDlg dlg;
    dlg.SetColourMode(1);
    auto flat = Flat(100);
    for (int plane = 0; plane < 3; ++plane) dlg.SetCurve(plane, flat.data());
    QImage image = Grab(dlg);
    // Equal curves stay visible: red, then green one row lower, then blue.
    auto runs = ColumnRuns(image, 100, 160, 174);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], kBackground);
    EXPECT_EQ(runs[1], kRed);
    EXPECT_EQ(runs[2], kGreen);
    EXPECT_EQ(runs[3], kBlue);
    EXPECT_EQ(runs[4], kBackground);
    for (int y = 160; y <= 174; ++y) {
        if (image.pixelColor(100, y) == kRed) {
            EXPECT_EQ(image.pixelColor(100, y + 1), kGreen);
        }
    }
    // Only the low byte of an entry is drawn: 0x164 is 100.
    auto wide = Flat(0x164);
    dlg.SetCurve(1, wide.data());
    EXPECT_EQ(ColumnRuns(Grab(dlg), 100, 160, 174), runs);
}

TEST(LutCurveWidget, PlanesByMode) {
    CKDXLutCurveDlg dlg;
    auto identity = Identity();
    auto flat = Flat(50);
    // Single mode: plane 2 still replaces the one curve.
    dlg.SetCurve(0, identity.data());
    dlg.SetCurve(2, flat.data());
    EXPECT_EQ(dlg.GetCurve(0), flat);
    QImage single = Grab(dlg);
    EXPECT_TRUE(NearHas(single, 15 + 10, 270 - 50, kWhite));
    EXPECT_FALSE(NearHas(single, 15 + 200, 270 - 200, kWhite));

    // Colour mode: plane 3 changes nothing.
    dlg.SetColourMode(1);
    for (int plane = 0; plane < 3; ++plane) dlg.SetCurve(plane, identity.data());
    QImage before = Grab(dlg);
    dlg.SetCurve(3, flat.data());
    dlg.SetCurve(-1, flat.data());
    for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(dlg.GetCurve(plane), identity);
    EXPECT_EQ(Grab(dlg), before);
}

}  // namespace
