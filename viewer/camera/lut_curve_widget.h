// A look-up table drawn as a curve: input level 0-255 across, output level
// 0-255 up, on a dark plot with a grid. One white curve for a monochrome
// camera, or red, green and blue curves (each one pixel right of and below
// the previous, so equal curves stay visible) for a colour camera.
#pragma once

#include <array>

#include <QWidget>

namespace kdx::viewer {

class CKDXLutCurveDlg : public QWidget {
public:
    static constexpr int kTemplateId = 225;
    using Curve = std::array<int, 256>;

    explicit CKDXLutCurveDlg(QWidget* parent = nullptr);

    // 0: one curve; 1: three colour curves. Set by the hosting page.
    void SetColourMode(int colourMode) { colourMode_ = colourMode; }
    int ColourMode() const { return colourMode_; }

    // Single mode: every plane replaces the one curve. Colour mode: planes
    // 0, 1 and 2 replace their curve, any other plane changes nothing. The
    // window is repainted in every case.
    void SetCurve(int plane, const int* data);
    const Curve& GetCurve(int plane) const { return curves_.at(plane); }

    // Paints at once.
    void DrawCurves();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint(QPainter& painter) const;

    int colourMode_ = 0;
    std::array<Curve, 3> curves_{};
};

}  // namespace kdx::viewer
