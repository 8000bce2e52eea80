/*
 * Connects the controls of the save page to a logic object that holds their state. User input goes
 * from a control's signal to a logic method, and Render then writes the resulting state back to
 * the controls, with a flag that stops its own changes from being taken as input. The logic works
 * on a host: a built-in idle one at first, and the viewer's once SetServices has been called,
 * which replaces the logic object. Saving and the option dialogs run from their buttons, and two
 * timers redraw the Save button's caption while a save is in progress.
 */
#include "viewer/playback/file_save_page.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "viewer/playback/page_controls.h"
#include "viewer/playback/save_option_runner.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/ui_services.h"

using namespace kdx::viewer;
using namespace kdx::viewer::file_save;

namespace {

// The page's world before it is bound to the viewer: no camera window.
class NoViewerHost : public FileSavePageHost {
public:
    // Settings are the one thing this host remembers, so what the logic stores can be read back;
    // the other setters drop their value and the queries report no cameras, frames or folders.
    KdxSettings GetSettings() override { return settings_; }
    void SetSettings(const KdxSettings& s) override { settings_ = s; }
    int GetFileFormat() override { return kFormatAvi; }
    void SetFileFormat(int) override {}
    int CameraCount() override { return 0; }
    bool HasCameraFrame() override { return false; }
    bool PanesReady() override { return false; }
    bool MultiDisplay() override { return false; }
    int ShownCamera() override { return 0; }
    CZvcDataFromCamera* GetCamera(int) override { return nullptr; }
    std::string GetCameraCaption(int) override { return {}; }
    void SetCameraCaption(int, const std::string&) override {}
    bool InfoTextShown() override { return false; }
    void RefreshInfoText(int) override {}
    bool ApplyCameraParameterAll(int, int) override { return false; }
    void ShowAllCameras() override {}
    void ShowSingleCamera(int) override {}
    void SetViewMode(int) override {}
    void DispatchPlayCommand(unsigned, int, int, int) override {}
    bool GraphDataAvailable(int) override { return false; }
    void ShowMessage(const std::string&, PageMessageIcon) override {}
    bool FolderExists(const std::string&) override { return false; }

private:
    KdxSettings settings_;
};

// The logic holds text in the local 8-bit encoding. Characters that encoding lacks do not survive
// the way from a field to the logic and back.
QString Text(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
std::string Std(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Setup is first drawn in this lighter grey; the timer's first tick, 300 ms later, changes it to
// the darker one below.
constexpr QRgb kSetupColour = 0x7F7F7F;
constexpr QRgb kSetupTickColour = 0x505050;
// The colour 0xC80000 in 0x00BBGGRR order: blue 200.
constexpr QRgb kDownloadingColour = 0x0000C8;

}  // namespace

CKDXPropFileSave::CKDXPropFileSave(QWidget* parent) : PropertyPage(parent) {
    setObjectName(QStringLiteral("108"));
    // The order matters: the logic keeps working on the host it is given, and Render needs both
    // the widgets made by Build and the state set by OnInitDialog.
    idleHost_ = std::make_unique<NoViewerHost>();
    logic_ = std::make_unique<FileSavePageLogic>(*idleHost_);
    Build();
    logic_->OnInitDialog();
    Render();
}

CKDXPropFileSave::~CKDXPropFileSave() = default;

void CKDXPropFileSave::Build() {
    auto* layout = new QGridLayout(this);
    // The last widget of each grid row advances the counter, so a control added at the end of a
    // row has to take over the increment.
    int row = 0;
    cameras_ = SetControlId(new DataComboBox(this), kCameraList);
    layout->addWidget(cameras_, row, 0, 1, 2);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Show Info."), this), kShowInfo), row++, 2);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Show Comment"), this), kShowComment), row, 0);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Show TRVA"), this), kShowTrva), row++, 1);
    layout->addWidget(new QLabel(QStringLiteral("- Save Path ---"), this), row++, 0, 1, 3);
    layout->addWidget(SetControlId(new QLineEdit(this), kSavePath), row, 0, 1, 2);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Brows..."), this), kBrowse), row++, 2);
    layout->addWidget(new QLabel(QStringLiteral("- File Name ---"), this), row++, 0, 1, 3);
    auto* scene = SetControlId(new QLineEdit(this), kSceneName);
    scene->setMaxLength(kSceneNameLimit);
    layout->addWidget(scene, row, 0, 1, 2);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Edit"), this), kEditCaptions), row++, 2);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Add caption"), this), kAddCaption), row, 0);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Add sequence number"), this), kFileSequence), row++, 1);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Create sub folder"), this), kCreateSubfolder), row, 0);
    layout->addWidget(SetControlId(new QLineEdit(this), kSubfolder), row++, 1, 1, 2);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Same as filename"), this), kSameAsFilename), row, 0);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Add sequence number"), this), kSubfolderSequence), row++,
                      1);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Skip Save"), this), kSkipSave), row, 0);
    layout->addWidget(SetControlId(new QLineEdit(this), kSkipFrames), row++, 1);
    formats_ = SetControlId(new DataComboBox(this), kFormatList);
    // The format list is filled once, before its signal is connected, so the selection change
    // caused by the first entry reaches no handler. Render later sets only its selection.
    for (const SaveFormatEntry& e : SaveFormatList()) formats_->AddString(QString::fromLatin1(e.label), e.format);
    layout->addWidget(formats_, row, 0);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Option"), this), kOption), row++, 1);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Bayer save"), this), kBayerSave), row, 0);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Cursor save"), this), kCursorSave), row++, 1);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Info Save"), this), kInfoSave), row, 0);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Edit Info"), this), kEditInfo), row++, 1);
    save_ = SetControlId(new StateTextButton(this), kSave);
    save_->setText(QStringLiteral("Save"));
    layout->addWidget(save_, row++, 0, 1, 3);
    AddFormatRadios(this, [this](int id) {
        logic_->OnFormatRadio(id);
        Render();
    });
    static constexpr PageToolTip kTips[] = {
        {kCameraList, "Select cameras"},       {kSavePath, "File save location input box"},
        {kBrowse, "Show folder browser"},      {kSceneName, "Caption input box"},
        {kEditCaptions, "Show Caption editor"}, {kShowInfo, "Show information on picture On/Off"},
        {kOption, "Show format option dialog"}, {kSave, "Save image files"}};
    SetPageToolTips(this, kTips);

    // This signal also fires when code changes the list. Without the check, the clearing and
    // refilling in Render would report selections the user never made and call Render again.
    connect(cameras_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (rendering_) return;
        logic_->OnCameraSelect(index);
        Render();
    });
    connect(formats_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (rendering_) return;
        logic_->OnFormatSelect(index);
        Render();
    });
    // Controls are looked up by their id as object name, so each id used here must have been given
    // to a widget above. The signal textEdited fires for typing only, not for setText, and
    // therefore needs no rendering check.
    const auto edit = [this](int id, void (FileSavePageLogic::*handler)(const std::string&)) {
        auto* line = findChild<QLineEdit*>(QString::number(id));
        // The logic is fetched through the page on each call instead of being captured, because
        // SetServices replaces the object after these connections are made.
        connect(line, &QLineEdit::textEdited, this, [this, handler](const QString& text) {
            (logic_.get()->*handler)(Std(text));
            Render();
        });
    };
    edit(kSavePath, &FileSavePageLogic::OnSavePathChange);
    edit(kSceneName, &FileSavePageLogic::OnSceneNameChange);
    edit(kSubfolder, &FileSavePageLogic::OnSubfolderChange);
    auto* step = findChild<QLineEdit*>(QString::number(kSkipFrames));
    // The frame count is handed over when editing ends, not at each key, so the 1 of a typed 10 is
    // never taken as a value. Losing focus also ends editing, and that can happen while Render is
    // changing controls.
    connect(step, &QLineEdit::editingFinished, this, [this, step] {
        if (rendering_) return;
        logic_->OnSkipFramesDone(Std(step->text()));
        Render();
    });
    for (int id : {kShowInfo, kAddCaption, kFileSequence, kCreateSubfolder, kSameAsFilename, kSubfolderSequence,
                   kSkipSave, kBayerSave, kCursorSave, kInfoSave}) {
        auto* box = findChild<QCheckBox*>(QString::number(id));
        // The clicked signal comes from user action and not from setChecked, so setting the boxes
        // in Render does not come back here.
        connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
            logic_->OnCheck(id, checked);
            Render();
        });
    }
    // The lookup asks for a QPushButton, so the Save button's own class must derive from it to be
    // found. The actions test their service when clicked, which lets services be set or exchanged
    // later without connecting again.
    const auto button = [this](int id, std::function<void()> action) {
        connect(findChild<QPushButton*>(QString::number(id)), &QPushButton::clicked, this, std::move(action));
    };
    button(kSave, [this] { OnSave(); });
    button(kOption, [this] { OnOption(); });
    button(kBrowse, [this] {
        if (!services_.browse) return;
        // The picker's result is passed on even when it was cancelled; the logic receives the
        // empty optional and has to deal with it.
        logic_->OnBrowse(services_.browse(logic_->Control(kSavePath).text));
        Render();
    });
    button(kEditCaptions, [this] {
        if (!services_.editCaptions) return;
        // Here a cancelled editor, which returns no names, leaves the logic unchanged. An empty
        // list of names still counts as a result and is passed on.
        if (const auto names = services_.editCaptions()) logic_->OnCaptionsEdited(*names);
        Render();
    });
    button(kEditInfo, [this] {
        if (services_.editInfo) services_.editInfo();
    });
    button(kShowComment, [this] {
        if (services_.showComment) services_.showComment();
    });
    button(kShowTrva, [this] {
        if (services_.showGraph) services_.showGraph();
    });

    // Neither timer starts here; SetSaveButtonState does that. The ticks need a running event
    // loop, so during a save they arrive only if events are being processed.
    downloadingTimer_ = new QTimer(this);
    downloadingTimer_->setInterval(300);
    connect(downloadingTimer_, &QTimer::timeout, this, [this] {
        save_->SetStateText(QStringLiteral("Downloading"), QColor::fromRgb(kDownloadingColour));
        // The wait cursor is set by the tick and not by the state change, so it first appears 300
        // ms into the download.
        setCursor(Qt::WaitCursor);
    });
    setupTimer_ = new QTimer(this);
    setupTimer_->setInterval(300);
    connect(setupTimer_, &QTimer::timeout, this,
            [this] { save_->SetStateText(QStringLiteral("Setup"), QColor::fromRgb(kSetupTickColour)); });
}

// Any pointer obtained earlier from Logic() is invalid after this call. The hosts are not owned,
// so they must live as long as the page uses them; a null page host puts the page back on the idle
// one.
void CKDXPropFileSave::SetServices(Services services) {
    services_ = std::move(services);
    logic_ = std::make_unique<FileSavePageLogic>(services_.page ? *services_.page : *idleHost_);
    logic_->OnInitDialog();
    Render();
}

void CKDXPropFileSave::Render() {
    // Raised before the first change, since clearing the camera list, adding its first entry and
    // selecting one can each emit a selection signal.
    rendering_ = true;
    cameras_->clear();
    for (const CameraListEntry& e : logic_->CameraEntries()) cameras_->AddString(Text(e.label), e.camera);
    // The selection comes after the entries, because an index can be selected only once its entry
    // exists.
    cameras_->SetCurSel(logic_->CameraSelection());
    formats_->SetCurSel(logic_->FormatSelection());
    ShowPageControls(this, [this](int id) -> const PageControl& { return logic_->Control(id); });
    rendering_ = false;
}

void CKDXPropFileSave::UpdateCameraSettings() {
    logic_->UpdateCameraSettings();
    Render();
}

bool CKDXPropFileSave::OnSetActive() {
    ++activations_;
    // The viewer is told first, so the settings read next already include whatever the activation
    // changed.
    if (services_.activated) services_.activated(true);
    UpdateCameraSettings();
    return true;
}

bool CKDXPropFileSave::OnKillActive() {
    if (services_.activated) services_.activated(false);
    return true;
}

int CKDXPropFileSave::RunModal(QDialog& dialog) { return services_.runModal ? services_.runModal(dialog) : dialog.exec(); }

// Each click gets its own engine, which lives only until OnSave returns. Render follows because
// the save may have changed state the page shows.
void CKDXPropFileSave::OnSave() {
    if (!services_.engine) return;
    CKDXSaveEngine engine(*services_.engine);
    engine.OnSave();
    Render();
}

// The page host is needed as well as the options, since the current format and the AviDivide
// setting come from it.
void CKDXPropFileSave::OnOption() {
    if (!services_.options || !services_.page) return;
    SaveOptionTargets targets;
    targets.options = services_.options;
    // Both targets point to the same defaults object, so a change made through one is seen through
    // the other.
    targets.openDml = services_.options;
    RunSaveFormatOptions(this, services_.page->GetFileFormat(), services_.page->GetSettings().AviDivide != 0, targets,
                         [this](QDialog& dialog) { return RunModal(dialog); });
    Render();
}

void CKDXPropFileSave::SetSaveButtonState(SaveButtonState state) {
    switch (state) {
        case SaveButtonState::Setup:
            save_->SetStateText(QStringLiteral("Setup"), QColor::fromRgb(kSetupColour));
            setupTimer_->start();
            break;
        case SaveButtonState::Downloading:
            // The setup timer has to stop first, or its next tick would put the Setup caption back
            // over this one.
            setupTimer_->stop();
            save_->SetStateText(QStringLiteral("Downloading"), QColor::fromRgb(kDownloadingColour));
            downloadingTimer_->start();
            break;
        case SaveButtonState::Idle:
            // Both timers stop before the caption is restored; a tick arriving later would
            // overwrite it and, for the download, set the wait cursor again.
            setupTimer_->stop();
            downloadingTimer_->stop();
            save_->SetStateText(QStringLiteral("Save"), palette().buttonText().color());
            // A default palette carries no colours of its own, so the button inherits those of its
            // surroundings again.
            save_->setPalette(QPalette());
            unsetCursor();
            break;
    }
}

bool CKDXPropFileSave::TimerActive(int id) const {
    // An id other than the two timer numbers yields false: 7, for example, fails both comparisons.
    return id == kTimerDownloading ? downloadingTimer_->isActive() : id == kTimerSetup && setupTimer_->isActive();
}
