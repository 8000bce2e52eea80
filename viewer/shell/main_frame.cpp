#include "viewer/shell/main_frame.h"

#include <QMdiArea>

#include "viewer/shell/aux_bars.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/qt_window_binding.h"

CMainFrame::CMainFrame() : mdiArea_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("128"));
    setWindowTitle(QStringLiteral("KDX"));
    setCentralWidget(mdiArea_);
    binding_ = std::make_unique<kdx::viewer::QtWindowBinding>(
        [this](UINT msg, WPARAM wParam, LPARAM lParam) { return WindowProc(msg, wParam, lParam); });
}

CMainFrame::~CMainFrame() { binding_->Unbind(); }

bool CMainFrame::Create(const KdxSettings& settings) {
    controlBar_ = new CKDXControlBar(this);
    addDockWidget(Qt::LeftDockWidgetArea, controlBar_);
    controlBar_->InitControls();

    iiBar_ = new CKDXIIControlBar(this);
    addDockWidget(Qt::TopDockWidgetArea, iiBar_);
    iiBar_->Initialize();
    iiBar_->hide();

    piezoBar_ = new CKDXPiezoBar(this);
    addDockWidget(Qt::TopDockWidgetArea, piezoBar_);
    piezoBar_->Initialize();
    piezoBar_->EnableControls(true);
    piezoBar_->setVisible(settings.PiezoBoardPresent != 0);
    return true;
}

HWND CMainFrame::Hwnd() const { return binding_->Hwnd(); }

void CMainFrame::DetachCameraFrame() {
    cameraFrame_ = nullptr;
    if (controlBar_) controlBar_->SetActivePage(3);
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KDX_CURRENT_FRAME:
        if (controlBar_) controlBar_->SetCurrentFrame(static_cast<int>(wParam));
        return 1;
    case WM_KDX_SELECT_PAGE:
        if (controlBar_) controlBar_->SetActivePage(static_cast<int>(wParam));
        return 1;
    case WM_KDX_DEBUG_RECORD:
        return 1;
    default:
        return 0;
    }
}

void CMainFrame::SetControlBarPlayArea(int start, int end, int current) {
    if (controlBar_) controlBar_->SetPlayArea(start, end, current);
}

void CMainFrame::EnableIIBar(bool enable) {
    if (iiBar_) iiBar_->EnableIIControls(enable);
}

void CMainFrame::UpdateIIBarFromCamera() {
    if (iiBar_) iiBar_->UpdateFromCamera();
}

void CMainFrame::ShowIIBar(bool show) {
    if (iiBar_) iiBar_->setVisible(show);
}
