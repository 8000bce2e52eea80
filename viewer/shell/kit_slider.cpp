#include "viewer/shell/kit_slider.h"

namespace kdx::viewer {

ScrollSlider::ScrollSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
        case SliderSingleStepAdd: pendingCode_ = SB_LINEDOWN; break;
        case SliderSingleStepSub: pendingCode_ = SB_LINEUP; break;
        case SliderPageStepAdd: pendingCode_ = SB_PAGEDOWN; break;
        case SliderPageStepSub: pendingCode_ = SB_PAGEUP; break;
        case SliderToMinimum: pendingCode_ = SB_TOP; break;
        case SliderToMaximum: pendingCode_ = SB_BOTTOM; break;
        default: pendingCode_ = -1; break;
        }
        // At an end the value does not change: report the attempt now.
        if (pendingCode_ >= 0 && sliderPosition() == value()) {
            int code = pendingCode_;
            pendingCode_ = -1;
            Report(code, value());
            Report(SB_ENDSCROLL, value());
        }
    });
    // The value has moved by the time these arrive, so a handler that reads
    // the slider sees the new position.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (isSliderDown()) {
            Report(SB_THUMBTRACK, value);
        } else if (pendingCode_ >= 0) {
            int code = pendingCode_;
            pendingCode_ = -1;
            Report(code, value);
            Report(SB_ENDSCROLL, value);
        }
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        Report(SB_THUMBPOSITION, value());
        Report(SB_ENDSCROLL, value());
    });
}

void ScrollSlider::Report(int code, int pos) {
    if (onScroll_) onScroll_(code, pos);
    emit scrolled(code, pos);
}

}  // namespace kdx::viewer
