/*
 * Maps axis values to pixels, turns tick values into label text and paints the line, ticks, labels
 * and title. The setters only store settings, so they may come in any order; the checks sit in the
 * methods that use them. A drawing pass walks the ticks from FirstTick() in steps, asking
 * TickPos() for the place and LabelText() for the text. The two horizontal axes convert their
 * panel's unit to sample indices before storing them in the shared base fields.
 */
#include "ToolKit/TQGraph/tqgraph_axis.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <cstdio>
#include <cstdlib>

#include "ToolKit/TQGraph/tqgraph_pen.h"
#include "ToolKit/TQGraph/tqgraph_value.h"

TQGraphAxis::~TQGraphAxis() = default;

int TQGraphAxis::SetRect(int x, int y, int width, int height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    return TQGRAPH_OK;
}

// Values are stored unchecked. An empty range, a step of 0 or less and a label interval of 0 or
// less are dealt with where they are read, before they can become a divisor.
#define TQGRAPH_AXIS_SETTER(Name, Type, field) \
    int TQGraphAxis::Name(Type value) {         \
        field = value;                          \
        return TQGRAPH_OK;                      \
    }
TQGRAPH_AXIS_SETTER(SetOrientation, int, orientation_)
TQGRAPH_AXIS_SETTER(SetMin, int, minimum_)
TQGRAPH_AXIS_SETTER(SetMax, int, maximum_)
TQGRAPH_AXIS_SETTER(SetStep, int, step_)
TQGRAPH_AXIS_SETTER(SetOrigin, int, origin_)
TQGRAPH_AXIS_SETTER(SetTickLength, int, tickLength_)
TQGRAPH_AXIS_SETTER(SetLabelInterval, int, labelInterval_)
TQGRAPH_AXIS_SETTER(SetAxisColor, COLORREF, axisColor_)
TQGRAPH_AXIS_SETTER(SetTickColor, COLORREF, tickColor_)
TQGRAPH_AXIS_SETTER(SetAxisWidth, int, axisWidth_)
TQGRAPH_AXIS_SETTER(SetTickWidth, int, tickWidth_)
TQGRAPH_AXIS_SETTER(SetVisible, BOOL, visible_)
TQGRAPH_AXIS_SETTER(SetScale, double, scale_)
TQGRAPH_AXIS_SETTER(SetOffset, double, offset_)
#undef TQGRAPH_AXIS_SETTER

int TQGraphAxis::SetTitle(const char* title) {
    // Null becomes the empty string, so Draw can read title_[0] without a null test.
    title_ = title ? title : "";
    return TQGRAPH_OK;
}


// The result is relative to the rectangle, unlike TickPos(), because it becomes the other axis's
// crossing. With a range of -100 to 99, a width of 400 and origin 0, it is 100 * 400 / 200 = 200.
// An origin outside the range gives an offset outside the rectangle. On failure *out is left
// untouched.
int TQGraphAxis::GetOriginPos(int* out) const {
    if (!out || Range() <= 0) return TQGRAPH_FAILED;
    const long long along =
        (static_cast<long long>(origin_) - minimum_) *
        (orientation_ == TQGRAPH_VERTICAL ? height_ : width_) / Range();
    *out = TQGraphClampToInt(orientation_ == TQGRAPH_VERTICAL ? height_ - along : along);
    return TQGRAPH_OK;
}

// Integer division drops the remainder toward zero: a minimum of -12 with step 5 starts at -10,
// and 12 starts at 10. Without a positive step the minimum itself is returned, which also avoids
// dividing by 0.
int TQGraphAxis::FirstTick() const { return step_ > 0 ? (minimum_ / step_) * step_ : minimum_; }

// Gives a window coordinate, with the rectangle's origin included. Vertical values grow upward:
// for y_ 10, height 200 and range 0 to 99, value 50 lands at 10 + 200 - 50 * 200 / 100 = 110.
// Range() counts both ends, so the maximum 99 lands at 12, just short of the top edge. An empty
// range answers the minimum's edge instead of dividing by 0.
int TQGraphAxis::TickPos(int value) const {
    if (Range() <= 0) return orientation_ == TQGRAPH_VERTICAL ? y_ + height_ : x_;
    if (orientation_ == TQGRAPH_VERTICAL)
        return TQGraphClampToInt(y_ + static_cast<long long>(height_) -
                          (static_cast<long long>(value) - minimum_) * height_ / Range());
    return TQGraphClampToInt(x_ + (static_cast<long long>(value) - minimum_) * width_ / Range());
}

std::string TQGraphAxis::LabelText(int value) const {
    // Only multiples of the label interval get a label, on both sides of zero. Widening to 64 bits
    // first matters for the lowest int, whose absolute value does not fit an int.
    if (labelInterval_ <= 0 || std::llabs(static_cast<long long>(value)) % labelInterval_ != 0)
        return {};
    char text[64];
    if (orientation_ == TQGRAPH_VERTICAL) {
        if (scale_ == 0.0) {
            // The tick's ordinal plus the offset.
            const long long ordinal =
                step_ > 0 ? (static_cast<long long>(value) - FirstTick()) / step_ : 0;
            // With minimum 0, step 10 and offset 1, the tick at 30 has ordinal 3 and reads "4".
            std::snprintf(text, sizeof text, "%d", TQGraphClampToInt(ordinal + TQGraphTruncToInt(offset_)));
        } else {
            std::snprintf(text, sizeof text, "%3.2f", value * scale_ + offset_);
        }
    } else if (scale_ == 0.1) {
        // Frame numbers count without 0: ... -2, -1, 1, 2 ...
        int n = TQGraphTruncToInt(value * scale_ + offset_);
        // Negative numbers stay as they are and the rest move up by one, so index 0 reads "1", 20
        // reads "3" and -10 reads "-1" when the offset is 0. The upper test keeps ++n from
        // overflowing.
        if (n >= 0 && n < std::numeric_limits<int>::max()) ++n;
        std::snprintf(text, sizeof text, "%d", n);
    } else if (scale_ == 1.0) {
        std::snprintf(text, sizeof text, "%d", TQGraphTruncToInt(value * scale_ + offset_));
    } else {
        std::snprintf(text, sizeof text, "%3.5f", value * scale_ + offset_);
    }
    return text;
}

// Visibility is tested first, so a hidden axis answers 0 even without a painter or a range. Ticks
// are drawn in one pass and labels in a second, because labels must not be written while the tick
// pen is in force.
int TQGraphAxis::Draw(QPainter* dc, int crossing) {
    if (!visible_) return TQGRAPH_OK;
    if (!dc || Range() <= 0) return TQGRAPH_FAILED;
    const bool vertical = orientation_ == TQGRAPH_VERTICAL;

    {
        TQGraphPenScope pen(dc, axisColor_, axisWidth_);
        if (vertical)
            dc->drawLine(x_ + crossing, y_, x_ + crossing, y_ + height_);
        else
            dc->drawLine(x_, y_ + crossing, x_ + width_, y_ + crossing);
    }

    if (step_ > 0) {
        TQGraphPenScope pen(dc, tickColor_, tickWidth_);
        // The 64-bit counter can step past a maximum near the int limit without overflowing, and
        // the loop condition makes the cast below exact.
        for (long long v = FirstTick(); v <= maximum_; v += step_) {
            const int value = static_cast<int>(v);
            const int p = TickPos(value);
            // A labelled tick is twice as long. The halving is an integer division: length 5 gives
            // 2 pixels to each side, or 4 with a label.
            const int half = (tickLength_ / 2) * (LabelText(value).empty() ? 1 : 2);
            if (vertical)
                dc->drawLine(x_ + crossing - half, p, x_ + crossing + half, p);
            else
                dc->drawLine(p, y_ + crossing - half, p, y_ + crossing + half);
        }
    }

    // Labels and title are written in the painter's own font and colour.
    // Text is placed by its top-left corner; QPainter writes on the
    // baseline.
    const QFontMetrics metrics(dc->font());
    if (step_ > 0) {
        for (long long v = FirstTick(); v <= maximum_; v += step_) {
            const int value = static_cast<int>(v);
            const std::string label = LabelText(value);
            if (label.empty()) continue;
            const int p = TickPos(value);
            const QString text = QString::fromLatin1(label.c_str());
            const int textWidth = metrics.horizontalAdvance(text);
            // Vertical labels end 10 pixels left of the axis line and are centred on the tick's
            // height; horizontal ones start 10 pixels below the line and are centred on its
            // column. Adding the ascent turns the wanted top edge into a baseline.
            if (vertical)
                dc->drawText(x_ + crossing - textWidth - 10,
                             p - metrics.height() / 2 + metrics.ascent(), text);
            else
                dc->drawText(p - textWidth / 2, y_ + crossing + 10 + metrics.ascent(), text);
        }
    }

    // A vertical axis has its title centred above the top end of the line; a horizontal one has it
    // start at the right end, level with the line.
    if (title_[0] != '\0') {
        const QString text = QString::fromLatin1(title_);
        const int textWidth = metrics.horizontalAdvance(text);
        if (vertical)
            dc->drawText(x_ + crossing - textWidth / 2, y_ - metrics.height() + metrics.ascent(), text);
        else
            dc->drawText(x_ + width_, y_ + crossing - metrics.height() / 2 + metrics.ascent(), text);
    }
    return TQGRAPH_OK;
}

TQGraphXAxis::~TQGraphXAxis() = default;

namespace {

// Multiplies in 64 bits and clamps, so a huge frame number ends at the int limit instead of
// wrapping round.
int FrameToIndex(int frame) {
    return TQGraphClampToInt(static_cast<long long>(frame) * TQGRAPH_SAMPLES_PER_FRAME);
}

}  // namespace

// These setters hide the base ones and are not virtual: a call through a TQGraphAxis pointer or
// reference takes the number as a sample index, without the conversion.
int TQGraphXAxis::SetMin(int frame) { return TQGraphAxis::SetMin(FrameToIndex(frame)); }
int TQGraphXAxis::SetMax(int frame) {
    // Adding the rest of the frame keeps its last samples in range: frames 2 to 4 become indices
    // 20 to 49, a Range() of 30, which is three whole frames.
    return TQGraphAxis::SetMax(
        TQGraphClampToInt(static_cast<long long>(FrameToIndex(frame)) + TQGRAPH_SAMPLES_PER_FRAME - 1));
}
int TQGraphXAxis::SetStep(int frames) { return TQGraphAxis::SetStep(FrameToIndex(frames)); }
int TQGraphXAxis::SetLabelInterval(int frames) {
    return TQGraphAxis::SetLabelInterval(FrameToIndex(frames));
}
int TQGraphXAxis::SetOrigin(int frame) { return TQGraphAxis::SetOrigin(FrameToIndex(frame)); }

TQGraphWaveXAxis::~TQGraphWaveXAxis() = default;

// The wave panel's unit already is the index, so the values pass through unchanged.
int TQGraphWaveXAxis::SetMin(int sample) { return TQGraphAxis::SetMin(sample); }
int TQGraphWaveXAxis::SetMax(int sample) { return TQGraphAxis::SetMax(sample); }
int TQGraphWaveXAxis::SetStep(int samples) { return TQGraphAxis::SetStep(samples); }
int TQGraphWaveXAxis::SetLabelInterval(int samples) {
    return TQGraphAxis::SetLabelInterval(samples);
}
int TQGraphWaveXAxis::SetOrigin(int sample) { return TQGraphAxis::SetOrigin(sample); }
