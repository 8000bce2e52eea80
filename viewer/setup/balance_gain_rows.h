// The red, green and blue gain rows of a user white balance (a slider, a
// number box and a spin each, 0..63), shared by the colour pages of the
// setup sheet. A number typed into a box is taken when the box loses the
// focus, on Enter (which the sheet does not see) or on the change that
// follows a spin click; a slider is taken while its thumb is tracked and at
// the end of a scroll. The owner is told of every gain taken.
#pragma once

#include <array>
#include <functional>

#include <QObject>
#include <QString>

class CKDXNumEdit;
class QGridLayout;
class QLabel;
class QWidget;

namespace kdx::viewer {

class ScrollSlider;
class UpDownControl;

class BalanceGainRows : public QObject {
    Q_OBJECT
public:
    static constexpr int kGreen = 1;
    static constexpr std::array<int, 3> kSliderIds{1014, 1015, 1085};
    static constexpr std::array<int, 3> kEditIds{1026, 1028, 1086};
    static constexpr std::array<int, 3> kSpinIds{1027, 1029, 1087};
    static constexpr std::array<int, 3> kLabelIds{1182, 1108, 1181};

    // Puts the rows into `grid` from row `firstRow` on; `taken` runs after
    // a changed gain was taken (and shown).
    BalanceGainRows(QWidget* parent, QGridLayout* grid, int firstRow, std::function<void(int channel)> taken);

    // Ranges of the sliders and spins.
    void SetRanges();
    int Gain(int channel) const { return gain_[channel]; }
    std::array<int, 3>& Gains() { return gain_; }
    // Shows the held gains (green only with `green`).
    void ShowGains(bool green);
    // Enables the rows for a user balance; green needs `green` as well. The
    // green label follows `green`.
    void Enable(bool user, bool green);
    // Every control and label on or off.
    void EnableAll(bool on);
    QLabel* Label(int channel) const { return labels_[channel]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeFromEdit(int channel);
    void OnSliderScroll(int channel, int code);
    void ShowGain(int channel);

    std::function<void(int)> taken_;
    std::array<QLabel*, 3> labels_{};
    std::array<ScrollSlider*, 3> sliders_{};
    std::array<CKDXNumEdit*, 3> edits_{};
    std::array<UpDownControl*, 3> spins_{};
    std::array<int, 3> gain_{};
    int spinPending_ = 0;
    // Set while the rows write their own controls.
    bool updating_ = false;
};

}  // namespace kdx::viewer
