/*
 * Puts the pixel-defects tool on screen and connects it to a camera and to the camera window's
 * view. Button clicks go to PixelDefectsLogic, which changes the point list and calls back through
 * Host; the handlers that can change the list then call Refresh to redraw rows and button states
 * from the logic. Cursor moves come in through the Show... methods, which copy the display picture
 * and draw the two magnifier boxes, limited by time. OnInitDialog has to run once after
 * construction, because it creates the controls that the rest looks up by id. The point list is
 * copied in from a shared vector at construction and written back on closing and destruction.
 */
#include "viewer/setup/pixel_defects_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <ctime>

#include "camera_control/camera/camera_control.h"
#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

// The tool's way to the camera (through its CCameraControl) and to the
// camera window's single view.
class CKDXPixelDefectsDlg::Host : public PixelDefectsHost {
public:
    Host(CKDXApp& app, CMainFrame& main, CKDXPixelDefectsDlg& dlg) : app_(app), main_(main), dlg_(dlg) {}

    // Ready means that Control() gave a usable lock; the temporary lock ends with this statement,
    // so the answer holds only for that moment.
    bool CameraReady(int camera) override { return static_cast<bool>(Control(camera)); }
    int DeviceType(int camera) override {
        CZvcDataFromCamera* cam = app_.GetCamera(camera);
        return cam ? cam->GetDeviceType() : 0;
    }
    // The id travels as a value inside a pointer-sized argument, not as an address. Without a
    // camera Send leaves the result at 0, which SetCamera reads as correction off.
    int GetProperty(int camera, int id) override {
        return static_cast<int>(Send(camera, DP_GET_PROPERTY, reinterpret_cast<void*>(static_cast<intptr_t>(id))));
    }
    void SetProperty(int camera, int id, int value) override {
        Send(camera, DP_SET_PROPERTY, reinterpret_cast<void*>(static_cast<intptr_t>(id)),
             reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    }
    // Here the address of the count is sent, so the camera side can fill it in. If no camera can
    // be locked nothing is sent, and the count keeps the 0 that ReadDefectList gave it, which
    // yields an empty list.
    void GetDefectList(int camera, int32_t& count, uint32_t* points, int) override {
        Send(camera, DP_GET_DEFECT_PIXEL_LIST, &count, points);
    }
    // Unlike the read, the count goes by value. The const_cast is only there because the command's
    // arguments are plain void pointers.
    void SetDefectList(int camera, int32_t count, const uint32_t* points) override {
        Send(camera, DP_SET_DEFECT_PIXEL_LIST, reinterpret_cast<void*>(static_cast<intptr_t>(count)),
             const_cast<uint32_t*>(points));
    }
    // A missing camera counts as not running, so the logic will not try to restart it after an
    // exchange.
    bool IsLiveRunning(int camera) override {
        CZvcDataFromCamera* cam = app_.GetCamera(camera);
        return cam && cam->IsLiveThread();
    }
    void SetLive(int camera, bool run) override {
        if (CZvcDataFromCamera* cam = app_.GetCamera(camera)) cam->OnLiveThread(run ? 1 : 0, -1);
    }
    void RunCameraWait(int camera, const std::string& caption, const std::string& text) override {
        kdx::viewer::RunCameraWait(main_.Modal(), &dlg_, caption, text, app_.GetCamera(camera), camera);
    }
    // The flags are plain members of the view, so writing them repaints nothing; update() is what
    // queues the redraw.
    void ViewToolCursor(bool locked, bool marks, bool shown, bool follow) override {
        if (CKDXZoomView* view = View()) {
            view->m_bToolCursorLocked = locked;
            view->m_bShowDefects = marks;
            view->m_bShowToolCursor = shown;
            view->m_bToolCursorFollows = follow;
            view->update();
        }
    }
    void ViewShowMarks(bool show) override {
        if (CKDXZoomView* view = View()) {
            view->m_bShowDefects = show;
            view->update();
        }
    }
    void ViewSetDefectPoints(const std::vector<uint32_t>& points) override {
        if (CKDXZoomView* view = View()) view->SetDefectPoints(static_cast<int>(points.size()), points.data());
    }
    void ViewSetCursorPos(int x, int y) override {
        if (CKDXZoomView* view = View()) view->SetCursorPos(x, y);
    }
    MessageBoxService& Boxes() override { return main_.MessageBoxes(); }

    // A copy of the camera's display picture (the live thread refills the
    // camera's own buffer), with its size and depth; false without one.
    bool DisplayImage(int camera, std::vector<uint8_t>& bits, int& width, int& height, int& bitCount) {
        // The checks run from the camera down to its header and buffer, and the output arguments
        // are written only once all have passed, so a false return leaves the caller's values
        // alone.
        CZvcDataFromCamera* cam = app_.GetCamera(camera);
        if (!cam || !cam->IsInit()) return false;
        const BITMAPINFO* info = cam->GetBmpInfo();
        if (!info) return false;
        const BITMAPINFOHEADER h = info->bmiHeader;
        const uint8_t* image = cam->GetWindowsImage(nullptr, nullptr);
        // A height of 0 or less is refused: a DIB with a negative height is stored top-down, while
        // DisplayPicture counts its rows from the bottom up.
        if (!image || h.biWidth <= 0 || h.biHeight <= 0 || (h.biBitCount != 8 && h.biBitCount != 24)) return false;
        width = h.biWidth;
        height = h.biHeight;
        bitCount = h.biBitCount;
        // The size includes the row padding: 10 pixels of 24 bits take 30 bytes, rounded up to a
        // stride of 32. The caller passes the same member vector each time, so its storage can be
        // reused from one cursor move to the next.
        bits.assign(image, image + DisplayPicture::Stride(width, bitCount) * static_cast<size_t>(height));
        return true;
    }
    // The raw read-out of pixel (x, y): DP_PIXEL_ACCESS sub-command 0.
    uint32_t RawPixel(int camera, int x, int y) {
        return Send(camera, DP_PIXEL_ACCESS, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(x)),
                    reinterpret_cast<void*>(static_cast<intptr_t>(y)));
    }

private:
    // A missing camera gives an empty lock, so callers have a single condition to test for both a
    // missing camera and a failed lock.
    CZvcDataFromCamera::LockedCamera Control(int camera) {
        CZvcDataFromCamera* cam = app_.GetCamera(camera);
        return cam ? cam->LockCamera() : CZvcDataFromCamera::LockedCamera();
    }
    // The lock object lives as long as the if statement, so it spans the whole command. The result
    // starts at 0, and that is what callers get when no camera could be locked.
    uint32_t Send(int camera, uint32_t message, void* a, void* b = nullptr, void* c = nullptr) {
        uint32_t result = 0;
        if (CZvcDataFromCamera::LockedCamera control = Control(camera)) control->SendCommand(message, a, b, c, result);
        return result;
    }
    // Looked up anew on each call instead of being stored, so no pointer to a pane is held between
    // calls. It is null when there is no camera frame or its single pane is of another class, and
    // the callers then do nothing.
    CKDXZoomView* View() {
        CKDXCameraFrame* frame = main_.GetCameraFrame();
        return frame ? dynamic_cast<CKDXZoomView*>(frame->GetSinglePane(nullptr)) : nullptr;
    }

    CKDXApp& app_;
    CMainFrame& main_;
    CKDXPixelDefectsDlg& dlg_;
};

// Host receives this dialog before it is fully built, which works because it only stores the
// reference. host_ is declared before logic_ in the class, so logic_, which refers to the host, is
// destroyed first; keep that order.
CKDXPixelDefectsDlg::CKDXPixelDefectsDlg(CKDXApp& app, CMainFrame& main,
                                         std::shared_ptr<std::vector<uint32_t>> points)
    // No Qt parent: the main window owns the tool through its pointer.
    : QDialog(nullptr),
      main_(main),
      kept_(std::move(points)),
      host_(std::make_unique<Host>(app, main, *this)),
      logic_(std::make_unique<PixelDefectsLogic>(*host_)) {
    setWindowTitle("Pixel Defects Setup Tool");
    setModal(false);
    if (kept_) logic_->SetPoints(*kept_);
}

// Saves the list also when the dialog is destroyed without Close() having run. After a Close() it
// writes the list a second time.
CKDXPixelDefectsDlg::~CKDXPixelDefectsDlg() {
    if (kept_) *kept_ = logic_->Points();
}

void CKDXPixelDefectsDlg::OnInitDialog() {
    auto* grid = new QGridLayout(this);
    // Creates a button, places it, gives it the id by which Refresh finds it again, and returns it
    // so that the caller can hide it or make it the default.
    const auto button = [this, grid](int id, const char* label, int row, int column, auto action) {
        auto* b = SetControlId(new QPushButton(label, this), id);
        grid->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    const auto label = [this, grid](int id, int row, int column) {
        auto* l = SetControlId(new QLabel(this), id);
        grid->addWidget(l, row, column);
        return l;
    };
    auto* enable = SetControlId(new QCheckBox("Enable", this), kIdPdEnable);
    grid->addWidget(enable, 0, 0);
    // clicked, unlike toggled, is emitted only for the user's own action. The setChecked call at
    // the end of this method therefore does not write the property back to the camera.
    connect(enable, &QCheckBox::clicked, this, [this](bool on) { logic_->OnEnable(on); });
    auto* marker = SetControlId(new QCheckBox("Show Marker", this), kIdPdShowMarker);
    grid->addWidget(marker, 0, 1);
    connect(marker, &QCheckBox::clicked, this, [this](bool on) { logic_->OnShowMarker(on); });
    grid->addWidget(new QLabel("Cursor Point", this), 1, 0);
    label(kIdPdCursorPoint, 2, 0);
    label(kIdPdCursorValue, 3, 0);
    grid->addWidget(new QLabel("CenterPoint", this), 1, 1);
    label(kIdPdCenterPoint, 2, 1);
    label(kIdPdCenterValue, 3, 1);
    for (auto [id, column] : {std::pair{kIdPdCursorBox, 0}, std::pair{kIdPdCenterBox, 1}}) {
        QLabel* box = label(id, 4, column);
        box->setFixedSize(kMagnifierSize, kMagnifierSize);
        box->setStyleSheet("background: black");
    }
    grid->addWidget(new QLabel("Pixel Defects Info", this), 5, 0);
    list_ = SetControlId(new QTreeWidget(this), kIdPdList);
    list_->setHeaderLabels({"No.", "Point"});
    list_->setColumnWidth(0, 40);
    list_->setColumnWidth(1, 80);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->addWidget(list_, 6, 0, 1, 2);
    // The item is null when the list loses its current row, for example when it becomes empty, and
    // there is no point to go to then.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) logic_->OnRowChosen(list_->indexOfTopLevelItem(item));
    });
    button(kIdPdAdd, "Add", 7, 0, [this] {
        logic_->OnAdd();
        Refresh();
    });
    button(kIdPdDelete, "Delete", 7, 1, [this] {
        // The index is taken before Refresh, which deletes the row items. With no current row it
        // is -1, which OnDelete refuses.
        const int next = logic_->OnDelete(list_->indexOfTopLevelItem(list_->currentItem()));
        Refresh();
        // This runs after RebuildRows has released its signal block, so selecting the row also
        // moves the view's cursor to that point through OnRowChosen.
        if (next >= 0) list_->setCurrentItem(list_->topLevelItem(next));
    });
    button(kIdPdDeleteAll, "Delete All", 8, 0, [this] {
        logic_->OnDeleteAll();
        Refresh();
    });
    button(kIdPdRegRead, "Reg Read", 8, 1, [this] {
        logic_->OnRegRead();
        Refresh();
    });
    button(kIdPdRegWrite, "Reg Write", 9, 0, [this] {
        logic_->OnRegWrite();
        Refresh();
    });
    button(kIdPdCsvOpen, "CSV Open", 9, 1,
           [this] { RunFile(false, [this](const std::string& p) { logic_->OnCsvOpen(p); }); });
    button(kIdPdCsvSave, "CSV Save", 10, 0, [this] {
        RunFile(true, [this](const std::string& p) {
            // The time is taken once the path is chosen, so it is the moment of saving and not of
            // opening the dialog.
            const std::time_t t = std::time(nullptr);
            std::tm now{};
            localtime_r(&t, &now);
            logic_->OnCsvSave(p, now);
        });
    });
    // An explicit hide() outlasts the show() of the window at the end, so these buttons stay
    // invisible while Refresh can still find them.
    button(kIdPdFileOpen, "File Open", 10, 1,
           [this] { RunFile(false, [this](const std::string& p) { logic_->OnFileOpen(p); }); })
        ->hide();
    button(kIdPdFileSave, "File Save", 11, 0,
           [this] { RunFile(true, [this](const std::string& p) { logic_->OnFileSave(p); }); })
        ->hide();
    button(kIdPdAutoDetect, "Auto Detect", 11, 1, [] {})->hide();
    auto* close = button(kIdPdClose, "Close", 12, 1, [this] { Close(); });
    close->setDefault(true);

    open_ = true;
    // Initialize must come before the next two lines: it reads the correction switch from the
    // camera and, if that is on, replaces the kept points with the camera's list. The check box
    // and the rows would otherwise show the state before binding.
    logic_->Initialize();
    enable->setChecked(logic_->CorrectionOn());
    Refresh();
    show();
}

// Shared path of the file commands: get a name, run the action, redraw. An empty name means
// cancelled and changes nothing. The action shows its own result box and returns nothing, so
// Refresh follows failures too.
void CKDXPixelDefectsDlg::RunFile(bool save, const std::function<void(const std::string&)>& action) {
    std::string path;
    if (chooseFile) {
        path = chooseFile(save);
    } else {
        const QString filter = "CSV File (*.csv *.CSV)";
        path = (save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                     : QFileDialog::getOpenFileName(this, QString(), QString(), filter))
                   .toStdString();
        // Only a name typed without an extension is completed: "defects" becomes "defects.csv",
        // while "defects.txt" stays. Names from chooseFile are taken as they are.
        if (save && !path.empty() && QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".csv";
    }
    if (path.empty()) return;
    action(path);
    Refresh();
}

// Buttons missing from this list are ones for which Enabled() returns true in any state, so they
// need no update.
void CKDXPixelDefectsDlg::Refresh() {
    for (int id : {kIdPdDelete, kIdPdDeleteAll, kIdPdRegWrite, kIdPdFileOpen, kIdPdFileSave, kIdPdAutoDetect})
        if (auto* b = FindControl<QPushButton>(this, id)) b->setEnabled(logic_->Enabled(id));
    RebuildRows();
}

void CKDXPixelDefectsDlg::RebuildRows() {
    const std::vector<uint32_t>& points = logic_->Points();
    // Without the block, clearing and refilling could change the current row and reach
    // OnRowChosen, moving the view's cursor although the user chose nothing.
    QSignalBlocker quiet(list_);
    list_->clear();
    for (size_t i = 0; i < points.size(); ++i) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, QString::fromStdString(PixelDefectsLogic::RowNumber(static_cast<int>(i))));
        row->setText(1, QString::fromStdString(
                            PixelDefectsLogic::PointText(DefectPointX(points[i]), DefectPointY(points[i]))));
        row->setData(0, Qt::UserRole, static_cast<int>(i));
    }
}

// A label that does not exist is skipped, so text arriving before the controls are built is
// dropped without harm.
void CKDXPixelDefectsDlg::SetText(int id, const std::string& text) {
    if (auto* l = FindControl<QLabel>(this, id)) l->setText(QString::fromStdString(text));
}

namespace {

// Whether 60 ms have passed since `tick`, which then moves on; the first
// call of an entry point draws at once.
bool Due(std::optional<uint64_t>& tick) {
    // With a tick of 1000, a call at 1059 is refused and one at 1060 passes and becomes the new
    // tick. A refused call leaves the tick alone, so a steady stream of moves cannot put off the
    // drawing for ever.
    const uint64_t now = kdx::Clock::Instance().NowMs();
    if (tick && now - *tick < kMagnifierIntervalMs) return false;
    tick = now;
    return true;
}

}  // namespace

int CKDXPixelDefectsDlg::ShowCursorImage(int x, int y) { return ShowCursor(x, y, false, cursorTick_); }

int CKDXPixelDefectsDlg::ShowCursorImageRaw(int x, int y) { return ShowCursor(x, y, true, rawCursorTick_); }

int CKDXPixelDefectsDlg::ShowCursor(int x, int y, bool raw, std::optional<uint64_t>& tick) {
    // The position is stored and written out before the time limit is tested, so Add takes the
    // latest cursor point even when the picture lags behind it.
    logic_->SetCursor(x, y);
    SetText(kIdPdCursorPoint, PixelDefectsLogic::PointText(x, y));
    // Due stands last because it moves the tick when it passes; a call refused for a closed or
    // unbound tool must not use up the interval.
    if (!open_ || !logic_->Bound() || !Due(tick)) return 1;
    int width = 0, height = 0, bitCount = 0;
    DisplayPicture picture;
    // Describe copies no pixels: the picture points into picture_ and is valid only until the next
    // DisplayImage call refills that vector.
    if (!host_->DisplayImage(logic_->Camera(), picture_, width, height, bitCount) ||
        !DisplayPicture::Describe(picture_.data(), picture_.size(), width, height, bitCount, picture))
        return 1;
    ShowMagnifier(kIdPdCursorBox, picture, x, y, kCursorPen);
    ShowCentre(picture, raw);
    return 1;
}

// The centre is found by integer halving, so 1920 x 1080 gives (960, 540).
void CKDXPixelDefectsDlg::ShowCentre(const DisplayPicture& picture, bool raw) {
    const int cx = picture.width / 2, cy = picture.height / 2;
    SetText(kIdPdCenterPoint, PixelDefectsLogic::PointText(cx, cy));
    if (raw) {
        // Whether the raw value holds three levels or one is judged from the depth of the display
        // picture: 24 bits is taken as colour.
        const RawLevels v = SplitRawPixel(host_->RawPixel(logic_->Camera(), cx, cy), picture.bitCount == 24);
        SetText(kIdPdCenterValue, PixelDefectsLogic::Value16Text(v.r, v.g, v.b));
    } else {
        SetText(kIdPdCenterValue, PixelDefectsLogic::ValueText(picture.Pixel(cx, cy)));
    }
    // The centre box has one tick for both entry points. If plain and raw moves alternate, the
    // value text follows each drawn move while the box is still redrawn at most once in 60 ms.
    if (Due(centreTick_)) ShowMagnifier(kIdPdCenterBox, picture, cx, cy, kCentrePen);
}

void CKDXPixelDefectsDlg::ShowMagnifier(int box, const DisplayPicture& picture, int x, int y, uint32_t pen) {
    auto* label = FindControl<QLabel>(this, box);
    if (!label) return;
    const std::vector<uint32_t> pixels = DrawMagnifier(picture, x, y, pen);
    // Format_RGB32 expects the top byte of each pixel to be 0xFF, which DrawMagnifier leaves at 0,
    // so it is added while copying. Going through scanLine leaves the row layout to QImage.
    QImage image(kMagnifierSize, kMagnifierSize, QImage::Format_RGB32);
    for (int row = 0; row < kMagnifierSize; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < kMagnifierSize; ++column)
            line[column] = 0xFF000000u | pixels[static_cast<size_t>(row) * kMagnifierSize + column];
    }
    label->setPixmap(QPixmap::fromImage(image));
}

// The value under the cursor is handed in by the caller; ShowCursor writes only the position, the
// boxes and the centre value.
int CKDXPixelDefectsDlg::ShowPixelValue(uint32_t rgb) {
    SetText(kIdPdCursorValue, PixelDefectsLogic::ValueText(rgb));
    return 1;
}

int CKDXPixelDefectsDlg::ShowPixelValue16(int r, int g, int b) {
    SetText(kIdPdCursorValue, PixelDefectsLogic::Value16Text(r, g, b));
    return 1;
}

// open_ is cleared first, so a second or nested call returns at once. The points are stored before
// the main window is told, so a tool opened from then on starts with the current list, and no
// member is used after that last call.
void CKDXPixelDefectsDlg::Close() {
    if (!open_) return;
    open_ = false;
    logic_->Close();
    if (kept_) *kept_ = logic_->Points();
    hide();
    main_.SetPixelToolActive(FALSE);
}

// Ignoring the event stops Qt from closing the window by itself; Close() hides it and does the
// rest, so the title bar's close button ends the tool just as the Close button does.
void CKDXPixelDefectsDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    Close();
}

PixelDefectsToolFactory MakePixelDefectsToolFactory(CKDXApp& app, CMainFrame& main) {
    // Created once per factory and captured by the lambda, so successive dialogs share this one
    // vector. The application and main window are captured by reference and must outlive the
    // factory.
    auto points = std::make_shared<std::vector<uint32_t>>();
    return [&app, &main, points](int camera) -> std::unique_ptr<PixelDefectsTool> {
        auto dlg = std::make_unique<CKDXPixelDefectsDlg>(app, main, points);
        dlg->OnInitDialog();
        // A camera window that shows no camera yet leaves the tool on the
        // camera its initialisation bound.
        if (camera >= 1) dlg->SetCamera(camera);
        return dlg;
    };
}

}  // namespace kdx::viewer
