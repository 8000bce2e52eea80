// The TRVA Graph Setup dialog (template 1306) and the Y-unit conversion
// dialog (template 286) it opens: thin forms over TrvaGraphSetupLogic and
// UnitConvertLogic, every control found by its id.
#pragma once

#include <QDialog>
#include <functional>
#include <map>

#include "viewer/analog/trva_graph_setup_dlg_logic.h"

class GraphSeriesHost;
class QTableWidget;

namespace kdx::viewer {

class GraphWindowLogic;
class ModalRunner;

class UnitConvertDlg : public QDialog {
public:
    UnitConvertDlg(UnitConvertState& state, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowValues();
    UnitConvertState& state_;
    UnitConvertLogic logic_;
    bool filling_ = false;
};

class TrvaGraphSetupDlg : public QDialog, private TrvaGraphSetupView {
public:
    TrvaGraphSetupDlg(GraphWindowLogic& window, GraphSeriesHost& host, GraphSetupSettings settings,
                      ModalRunner& modal, QWidget* parent);

    TrvaGraphSetupLogic& Logic() { return logic_; }
    // Replaces the common colour dialog (tests script it).
    void SetColourChooser(std::function<bool(uint32_t*)> chooser) { chooseColour_ = std::move(chooser); }
    // The row's pen as the "Line Style" cell draws it.
    const SetupRow* Row(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // TrvaGraphSetupView
    void SetTitle(const std::string& title) override;
    double GetValue(int id) const override;
    void SetValue(int id, double value) override;
    bool IsChecked(int id) const override;
    void SetChecked(int id, bool on) override;
    void Enable(int id, bool on) override;
    void SetComboSelection(int id, int index) override;
    void ShowRows() override;
    int RunLineStyleMenu(POINT at) override;
    bool ChooseColour(uint32_t* colour) override;
    int RunUnitConvert(UnitConvertState& state) override;
    RECT ControlRect(int id) const override;

    void OnOk();
    void FlushEdits();
    void OnListContextMenu(const QPoint& at);

    TrvaGraphSetupLogic logic_;
    ModalRunner& modal_;
    QTableWidget* list_ = nullptr;
    std::function<bool(uint32_t*)> chooseColour_;
    std::map<int, bool> dirty_;  // edits typed in since they were last left
    bool initDone_ = false;
    bool filling_ = false;
};

// Runs the setup dialog over a Graph Window: IDOK when confirmed with OK.
int RunTrvaGraphSetup(GraphWindowLogic& window, GraphSeriesHost& host, GraphSetupSettings settings,
                      ModalRunner& modal, QWidget* parent);

}  // namespace kdx::viewer
