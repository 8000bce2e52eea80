// The modal dialog (template 294) that asks which data source a graph shows
// when more than one is available: the cameras' TRVA data or one of the
// analog board makes.
#pragma once

#include <QDialog>
#include <optional>

namespace kdx::viewer {

class CKDXSelectDeviceDlg : public QDialog {
public:
    static constexpr int kTemplateId = 294;
    static constexpr int IDC_DEVICE_LIST = 1432;

    // `mainFrameSources` are the main frame's available graph sources
    // (GraphSourceKind bits); without a main frame the list stays empty.
    CKDXSelectDeviceDlg(QWidget* parent, std::optional<int> mainFrameSources);

    // Fills the list with the offered sources and selects the first.
    void OnInitDialog();
    // Stores the chosen entry's source (-1 with no selection) and closes.
    void accept() override;

    int offeredSources = 0;  // bits to offer; 0 stands for the main frame's
    int selectedSource = 0;  // the answer, read after OK

private:
    std::optional<int> mainFrameSources_;
};

class ModalRunner;

// Runs the dialog over `sources` through `modal`: IDOK with the chosen
// source in `source`, IDCANCEL when nothing was chosen.
int RunSelectDeviceDlg(QWidget* parent, ModalRunner& modal, int sources, int& source);

}  // namespace kdx::viewer
