// The "I.I. Options" sheet the I.I. bar's OPTION button opens: the GATING
// and DELAY pages with their timing charts and the SAFETY2 page, and the
// Load, Save and Prev buttons beside OK and Cancel. Its rules live in
// ii_options_logic.h; controls carry their ids.
#pragma once

#include <array>
#include <functional>
#include <map>

#include <QDialog>
#include <QWidget>

#include "viewer/setup/ii_options_logic.h"
#include "viewer/setup/ii_safety_page_logic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace kdx::viewer {

class ApplyEdit;
class PropertySheet;
class PropertyPage;
class UpDownControl;

// A timing chart: the lines the logic computes for the widget's size.
class IIChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit IIChartWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    void SetLines(std::vector<IIChartLine> lines);
    const std::vector<IIChartLine>& Lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<IIChartLine> lines_;
};

class CKDXIIOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CKDXIIOptionsDlg(IIOptionsHost& host, IIControlBarLogic& bar, QWidget* parent = nullptr);

    IIOptionsSheetLogic& Logic() { return logic_; }
    IISafetyPageLogic& SafetyLogic() { return safety_; }
    void AddPages(int camera) { logic_.AddPages(camera); }
    void SetStartPage(int page);
    // Sets the sheet up (start page shown); then the caller runs it modally.
    void InitDialog();
    // OK and Cancel as the sheet's buttons run them.
    void OnOk();
    void OnCancel();
    // Esc, the close box and the Cancel button: Cancel, then the sheet closes.
    void reject() override;
    PropertySheet* Sheet() const { return sheet_; }

private:
    void BuildGating(PropertyPage* page);
    void BuildDelay(PropertyPage* page);
    void BuildSafety(PropertyPage* page);
    void BuildSafety2(PropertyPage* page);
    // Connects an edit's Enter and focus loss to `onApply`, except while the
    // sheet closes; applying clears the edit's typed mark.
    void OnApplied(QLineEdit* edit, std::function<void(const QString&)> onApply);
    // Applies every enabled edit whose text was typed but not yet applied.
    void ApplyTypedEdits();
    void ShowGating();
    void ShowDelay();
    void ShowSafety();
    // The SAFETY page's edge edit i (Left, Right, Top, Bottom) into the
    // page; all edges whose text was typed but not yet applied.
    void ReadEdge(size_t i);
    void ReadEdges();
    void ShowSafety2();
    void ShowPage(int index);
    void RefreshButtons();

    IIOptionsSheetLogic logic_;
    IISafetyPageLogic safety_;
    PropertySheet* sheet_ = nullptr;
    QPushButton* prev_ = nullptr;
    QLineEdit* period_ = nullptr;
    QComboBox* periodUnit_ = nullptr;
    QLineEdit* width_ = nullptr;
    QComboBox* widthUnit_ = nullptr;
    UpDownControl* widthSpin_ = nullptr;
    QLineEdit* cycle_ = nullptr;
    QComboBox* cycleUnit_ = nullptr;
    UpDownControl* cycleSpin_ = nullptr;
    QLineEdit* times_ = nullptr;
    UpDownControl* timesSpin_ = nullptr;
    IIChartWidget* gatingChart_ = nullptr;
    QLineEdit* delay_ = nullptr;
    QComboBox* delayUnit_ = nullptr;
    UpDownControl* delaySpin_ = nullptr;
    QLineEdit* delayPeriod_ = nullptr;
    QComboBox* delayPeriodUnit_ = nullptr;
    IIChartWidget* delayChart_ = nullptr;
    std::map<int, QWidget*> safetyControls_;
    std::array<ApplyEdit*, 4> edgeEdits_{};
    QSlider* baseSlider_ = nullptr;
    QComboBox* protection_ = nullptr;
    QCheckBox* focus_ = nullptr;
    bool filling_ = false;
    bool initialised_ = false;
    bool closing_ = false;  // OK or Cancel has run; focus loss applies nothing
};

}  // namespace kdx::viewer
