/*
 * Looks each control up by id below root_ on every call and sets it when a widget of the needed
 * type is found; when FindControl gives null, the setters do nothing and IsChecked answers false.
 * The slider is a pointer given at construction and used without such a test, so it must be valid
 * before any slider method runs.
 */
#include "viewer/analog/graph_form_controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <algorithm>

#include "viewer/shell/control_id.h"

namespace kdx::viewer {

void QtGraphFormControls::SetControlText(int id, const std::string& text) {
    if (auto* label = FindControl<QLabel>(root_, id)) label->setText(QString::fromStdString(text));
}

void QtGraphFormControls::SetChecked(int id, bool checked) {
    if (auto* button = FindControl<QAbstractButton>(root_, id)) button->setChecked(checked);
}

bool QtGraphFormControls::IsChecked(int id) const {
    auto* button = FindControl<QAbstractButton>(root_, id);
    return button && button->isChecked();
}

void QtGraphFormControls::EnableControl(int id, bool enable) {
    if (auto* control = FindControl<QWidget>(root_, id)) control->setEnabled(enable);
}

void QtGraphFormControls::ShowControl(int id, bool show) {
    if (auto* control = FindControl<QWidget>(root_, id)) control->setVisible(show);
}

void QtGraphFormControls::SelectCombo(int id, int index) {
    if (auto* combo = FindControl<QComboBox>(root_, id)) combo->setCurrentIndex(index);
}

// The high end is raised to the low one if it lies below: 0 to -5 becomes 0 to 0.
void QtGraphFormControls::SetSliderRange(int low, int high) { slider_->setRange(low, std::max(low, high)); }

void QtGraphFormControls::SetSliderPos(int position) { slider_->setValue(position); }

int QtGraphFormControls::GetSliderPos() const { return slider_->value(); }

}  // namespace kdx::viewer
