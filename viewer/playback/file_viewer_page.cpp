#include "viewer/playback/file_viewer_page.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "recording_container/zvc_data_from_file.h"
#include "viewer/playback/page_controls.h"
#include "viewer/playback/save_option_runner.h"
#include "viewer/shell/child_frames.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"

using namespace kdx::viewer;
using namespace kdx::viewer::file_viewer;

namespace {

// The page's world before it is bound to the viewer: no viewer windows.
class NoViewerHost : public FileViewerPageHost {
public:
    FileViewerTarget* ActiveViewer() override { return nullptr; }
    std::vector<FileViewerTarget*> Viewers() override { return {}; }
    std::vector<CKDXGraphFrame*> GraphFrames() override { return {}; }
    CKDXGraphFrame* ActiveGraphFrame() override { return nullptr; }
    int SyncPlay() override { return 0; }
    void SetSyncPlay(int) override {}
    int ShowInfo() override { return 0; }
    void SetShowInfo(int) override {}
    int ActivePageKind() override { return kFileViewerPageKind; }
    void SetActivePageKind(int) override {}
    void SetGraphSource(int) override {}
    void RefreshControlBar(int) override {}
    void RestoreViewerWindows() override {}
    void CloseGraphWindows() override {}
    void CloseGraphViewer(int) override {}
    void OpenGraphWindow(int) override {}
    void SetPiezoBarState(int) override {}
    void NewViewerFrame() override {}
    void ShowMessage(const std::string&) override {}
};

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

CKDXPropFileOpen::CKDXPropFileOpen(QWidget* parent) : PropertyPage(parent) {
    setObjectName(QString::number(kTemplateId));
    idleHost_ = std::make_unique<NoViewerHost>();
    logic_ = std::make_unique<FileViewerPageLogic>(*idleHost_);
    Build();
    logic_->OnInitDialog();
    Render();
}

CKDXPropFileOpen::~CKDXPropFileOpen() = default;

void CKDXPropFileOpen::Build() {
    auto* layout = new QGridLayout(this);
    int row = 0;
    auto* info = SetControlId(new QGroupBox(this), kInfoGroup);
    auto* infoLayout = new QGridLayout(info);
    infoLayout->addWidget(SetControlId(new QLabel(info), kTotalFrames), 0, 0);
    infoLayout->addWidget(SetControlId(new QLabel(info), kResolution), 0, 1);
    infoLayout->addWidget(SetControlId(new QLabel(info), kColourDepth), 1, 0);
    infoLayout->addWidget(SetControlId(new QLabel(info), kFileFormat), 1, 1);
    layout->addWidget(info, row++, 0, 1, 3);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Show Info."), this), kShowInfo), row, 0);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Synchro Play"), this), kSynchroPlay), row, 1);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Open"), this), kOpen), row++, 2);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Show Comment"), this), kShowComment), row, 0);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Show TRVA"), this), kShowTrva), row++, 1);

    auto* deep = SetControlId(new QGroupBox(QStringLiteral("16Bit Option ( 16bit -> 8bit )"), this), k16BitGroup);
    auto* deepLayout = new QGridLayout(deep);
    deepLayout->addWidget(SetControlId(new QLabel(QStringLiteral("Bit Offset"), deep), kBitOffsetLabel), 0, 0);
    bitOffset_ = SetControlId(new QSlider(Qt::Horizontal, deep), kBitOffsetSlider);
    bitOffset_->setRange(0, kBitOffsetMax);
    deepLayout->addWidget(bitOffset_, 0, 1);
    auto* number = SetControlId(new QLineEdit(deep), kBitOffsetNumber);
    number->setReadOnly(true);
    deepLayout->addWidget(number, 0, 2);
    deepLayout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Clip Higher Bit"), deep), kClipHigherBit), 1, 0,
                          1, 3);
    layout->addWidget(deep, row++, 0, 1, 3);

    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Skip Save"), this), kSkipSave), row, 0);
    skipFrames_ = SetControlId(new QLineEdit(this), kSkipFrames);
    layout->addWidget(skipFrames_, row++, 1);
    formats_ = SetControlId(new DataComboBox(this), kFormatList);
    for (const auto& [label, format] : FileViewerPageLogic::Formats()) formats_->AddString(QString::fromLatin1(label), format);
    layout->addWidget(formats_, row, 0);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Option"), this), kOption), row, 1);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Rotate"), this), kRotate), row++, 2);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Bayer save"), this), kBayerSave), row++, 0);
    layout->addWidget(SetControlId(new QCheckBox(QStringLiteral("Info Save"), this), kInfoSave), row, 0);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Edit Info"), this), kEditInfo), row++, 1);
    layout->addWidget(SetControlId(new QPushButton(QStringLiteral("Save"), this), kSave), row++, 0, 1, 3);
    AddFormatRadios(this, [this](int id) {
        logic_->OnFormatRadio(id);
        Render();
    });

    static constexpr PageToolTip kTips[] = {{kShowInfo, "Show information on picture On/Off"},
                                            {kSynchroPlay, "Synchro play On/Off"},
                                            {kOption, "Show format option dialog"},
                                            {kOpen, "Open new file viewer window"},
                                            {kSave, "Save image files"}};
    SetPageToolTips(this, kTips);

    const auto check = [this](int id, void (FileViewerPageLogic::*handler)(bool)) {
        connect(FindControl<QCheckBox>(this, id), &QCheckBox::clicked, this, [this, handler](bool checked) {
            (logic_.get()->*handler)(checked);
            Render();
        });
    };
    check(kSynchroPlay, &FileViewerPageLogic::OnSynchroPlay);
    check(kShowInfo, &FileViewerPageLogic::OnShowInfo);
    check(kSkipSave, &FileViewerPageLogic::OnSkipSave);
    check(kClipHigherBit, &FileViewerPageLogic::OnClipHigherBit);
    check(kInfoSave, &FileViewerPageLogic::OnInfoSave);
    check(kBayerSave, &FileViewerPageLogic::OnBayerSave);
    connect(formats_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (rendering_) return;
        logic_->OnFormatSelect(index);
        Render();
    });
    connect(bitOffset_, &QSlider::valueChanged, this, [this](int position) {
        if (rendering_) return;
        logic_->OnBitOffset(position);
        Render();
    });
    connect(skipFrames_, &QLineEdit::editingFinished, this, [this] {
        if (rendering_) return;
        logic_->OnSkipKillFocus(skipFrames_->text().toStdString());
        Render();
    });
    const auto button = [this](int id, std::function<void()> action) {
        connect(FindControl<QPushButton>(this, id), &QPushButton::clicked, this, std::move(action));
    };
    button(kOpen, [this] {
        logic_->OnOpen();
        Render();
    });
    button(kSave, [this] {
        logic_->OnSave(skipFrames_->text().toStdString());
        Render();
    });
    button(kOption, [this] { OnOption(); });
    button(kEditInfo, [this] {
        if (services_.editInfo && services_.host && services_.host->ActiveViewer()) services_.editInfo();
    });
    button(kShowComment, [this] {
        if (services_.showComment && services_.host && services_.host->ActiveViewer()) services_.showComment();
    });
    button(kRotate, [this] {
        if (services_.rotate && services_.host && services_.host->ActiveViewer()) services_.rotate(applyToAll_);
        UpdateFileInfo();
    });
    button(kShowTrva, [this] {
        logic_->OnShowTrva([this](int& bits) { return services_.selectDevice && services_.selectDevice(bits); });
    });
}

void CKDXPropFileOpen::SetServices(Services services) {
    services_ = std::move(services);
    logic_ = std::make_unique<FileViewerPageLogic>(services_.host ? *services_.host : *idleHost_);
    logic_->OnInitDialog();
    Render();
}

void CKDXPropFileOpen::Render() {
    rendering_ = true;
    formats_->SetCurSel(logic_->FormatSelection());
    bitOffset_->setValue(logic_->BitOffset());
    ShowPageControls(this, [this](int id) -> const PageControl& { return logic_->Control(id); });
    // The information texts.
    findChild<QGroupBox*>(QString::number(kInfoGroup))->setTitle(Text(logic_->Control(kInfoGroup).text));
    for (int id : {kTotalFrames, kResolution, kColourDepth, kFileFormat})
        findChild<QLabel*>(QString::number(id))->setText(Text(logic_->Control(id).text));
    rendering_ = false;
}

void CKDXPropFileOpen::UpdateFileInfo() {
    ++fileInfoUpdates_;
    logic_->UpdateFileInfo();
    Render();
}

void CKDXPropFileOpen::EnableControls() {
    logic_->EnableControls();
    Render();
}

bool CKDXPropFileOpen::OnSetActive() {
    logic_->OnSetActive();
    Render();
    return true;
}

bool CKDXPropFileOpen::OnKillActive() {
    logic_->OnKillActive();
    return true;
}

int CKDXPropFileOpen::RunModal(QDialog& dialog) {
    return services_.runModal ? services_.runModal(dialog) : dialog.exec();
}

void CKDXPropFileOpen::OnOption() {
    FileViewerTarget* v = services_.host ? services_.host->ActiveViewer() : nullptr;
    if (!v || !services_.appOptions) return;
    SaveOptionTargets targets;
    targets.options = &v->SaveOptions();
    targets.openDml = services_.appOptions;
    targets.keepOnOkOnly = true;
    RunSaveFormatOptions(this, v->SaveFormat(), services_.aviDivide && services_.aviDivide() != 0, targets,
                         [this](QDialog& dialog) { return RunModal(dialog); });
    UpdateFileInfo();
}
