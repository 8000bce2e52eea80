// An up-down control over a number box: a 32-bit range (the low end may be
// the larger one, which turns the arrows round), acceleration steps (after
// holding an arrow for n seconds, steps of m), and a notification before each
// change, which may refuse it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QSpinBox>

#include "platform/win_types.h"

namespace kdx::viewer {

// After `seconds` of holding, each step moves by `increment`.
struct UpDownAccel {
    UINT seconds;
    UINT increment;
};

class UpDownControl : public QSpinBox {
    Q_OBJECT
public:
    explicit UpDownControl(QWidget* parent = nullptr);

    void SetRange32(int32_t low, int32_t high);
    void GetRange32(int32_t* low, int32_t* high) const;
    // Steps by holding time; entries in rising order of seconds. Empty: 1.
    void SetAccel(std::vector<UpDownAccel> accel);
    void SetPos32(int32_t pos) { setValue(pos); }
    int32_t GetPos32() const { return value(); }

    // Told (position, delta) before a step changes the value; returning
    // true refuses the step.
    void SetOnDeltaPos(std::function<bool(int32_t pos, int32_t delta)> onDeltaPos) {
        onDeltaPos_ = std::move(onDeltaPos);
    }

    // An arrow (or arrow key) was pressed: the holding time starts (on the
    // system clock, so tests can step it).
    void PressStarted();

    void stepBy(int steps) override;

signals:
    void deltaPos(int pos, int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int32_t CurrentIncrement() const;

    int32_t low_ = 0;
    int32_t high_ = 100;
    std::vector<UpDownAccel> accel_;
    DWORD pressTick_ = 0;
    std::function<bool(int32_t, int32_t)> onDeltaPos_;
};

}  // namespace kdx::viewer
