// The controls the graph forms (the Graph Viewer and a graph document's
// form view) set from their rules: texts, check boxes, combos and the zoom
// slider, found by control id. QtGraphFormControls carries them out on a
// widget's children.
#pragma once

#include <string>

class QWidget;
class QSlider;

namespace kdx::viewer {

// The ids the graph forms share: display mode radios, scale combos, the
// zoom slider and its "All" box.
struct GraphFormIds {
    static constexpr int IDC_MULTI = 1245;
    static constexpr int IDC_SEPARATE = 1246;
    static constexpr int IDC_V_SCALE = 1256;
    static constexpr int IDC_H_UNIT = 1257;
    static constexpr int IDC_SLIDER = 1258;
    static constexpr int IDC_ALL = 1259;
};

class GraphFormControls {
public:
    virtual ~GraphFormControls() = default;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    virtual void SelectCombo(int id, int index) = 0;
    virtual void SetSliderRange(int low, int high) = 0;
    virtual void SetSliderPos(int position) = 0;
    virtual int GetSliderPos() const = 0;
};

// The controls of `root`, with `slider` as the zoom slider.
class QtGraphFormControls {
public:
    QtGraphFormControls(QWidget* root, QSlider* slider) : root_(root), slider_(slider) {}
    void SetControlText(int id, const std::string& text);
    void SetChecked(int id, bool checked);
    bool IsChecked(int id) const;
    void EnableControl(int id, bool enable);
    void ShowControl(int id, bool show);
    void SelectCombo(int id, int index);
    void SetSliderRange(int low, int high);
    void SetSliderPos(int position);
    int GetSliderPos() const;

private:
    QWidget* root_;
    QSlider* slider_;
};

// Implements GraphFormControls (the View's part) through a
// QtGraphFormControls member named `controls_`.
#define KDX_GRAPH_FORM_CONTROLS_FORWARD                                                                    \
    void SetControlText(int id, const std::string& text) override { controls_.SetControlText(id, text); } \
    void SetChecked(int id, bool checked) override { controls_.SetChecked(id, checked); }                 \
    void EnableControl(int id, bool enable) override { controls_.EnableControl(id, enable); }             \
    void SelectCombo(int id, int index) override { controls_.SelectCombo(id, index); }                    \
    void SetSliderRange(int low, int high) override { controls_.SetSliderRange(low, high); }              \
    void SetSliderPos(int position) override { controls_.SetSliderPos(position); }                        \
    int GetSliderPos() const override { return controls_.GetSliderPos(); }

}  // namespace kdx::viewer
