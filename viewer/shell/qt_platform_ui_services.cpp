#include "viewer/shell/qt_platform_ui_services.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "viewer/shell/control_id.h"
#include "viewer/shell/progress_dialog_base.h"
#include "viewer/shell/qt_library_dialogs.h"

namespace kdx::viewer {

namespace {

constexpr ProgressControlIds kLibraryProgressIds{32000, 32003, 32002};

bool OnUiThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

class QtProgressDialog : public ProgressDialogBase {
public:
    QtProgressDialog(const kdx::ProgressWindowSetup& setup, kdx::ProgressWindowEvents& events, QWidget* parent)
        : ProgressDialogBase(kLibraryProgressIds, QString(), QString::fromStdString(setup.stopText),
                             QString::fromStdString(setup.cancelText), parent),
          events_(events) {
        setWindowTitle(QString::fromStdString(setup.title));
        setModal(false);
    }

    QProgressBar* Bar() { return bar_; }

protected:
    void OnStopClicked() override { events_.OnStop(); }
    void OnCancelClicked() override { events_.OnCancel(); }

private:
    kdx::ProgressWindowEvents& events_;
};

class QtProgressWindow : public kdx::ProgressWindow {
public:
    QtProgressWindow(const kdx::ProgressWindowSetup& setup, kdx::ProgressWindowEvents& events, QWidget* parent)
        : dialog_(std::make_unique<QtProgressDialog>(setup, events, parent)) {
        dialog_->show();
    }

    void SetRange(int low, int high) override { dialog_->Bar()->setRange(low, high); }
    void SetPos(int position) override { dialog_->Bar()->setValue(position); }
    void SetControlText(int id, const std::string& text) override {
        if (auto* label = FindControl<QLabel>(dialog_.get(), id)) label->setText(QString::fromStdString(text));
        else if (auto* button = FindControl<QPushButton>(dialog_.get(), id))
            button->setText(QString::fromStdString(text));
    }
    std::string GetControlText(int id) const override {
        if (auto* label = FindControl<QLabel>(dialog_.get(), id)) return label->text().toStdString();
        if (auto* button = FindControl<QPushButton>(dialog_.get(), id)) return button->text().toStdString();
        return {};
    }
    void ShowControl(int id, bool show) override {
        if (auto* control = FindControl<QWidget>(dialog_.get(), id)) control->setVisible(show);
    }
    void MoveControl(int id, int x, int y) override {
        if (auto* control = FindControl<QWidget>(dialog_.get(), id)) control->move(x, y);
    }
    SIZE ClientSize() const override {
        return SIZE{static_cast<LONG>(dialog_->width()), static_cast<LONG>(dialog_->height())};
    }

private:
    std::unique_ptr<QtProgressDialog> dialog_;
};

}  // namespace

QtPlatformUiServices::QtPlatformUiServices(std::shared_ptr<MessageBoxService> messageBoxes)
    : messageBoxes_(std::move(messageBoxes)) {}

void QtPlatformUiServices::RegisterWindow(HWND hwnd, QWidget* widget) {
    if (hwnd != 0) windows_[hwnd] = widget;
}

void QtPlatformUiServices::UnregisterWindow(HWND hwnd) { windows_.erase(hwnd); }

void QtPlatformUiServices::SetMessageBoxes(std::shared_ptr<MessageBoxService> messageBoxes) {
    messageBoxes_ = std::move(messageBoxes);
}

QWidget* QtPlatformUiServices::TopLevelOf(HWND hwnd) const {
    if (!OnUiThread()) return nullptr;
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !it->second) return nullptr;
    return it->second->window();
}

std::unique_ptr<kdx::ProgressWindow> QtPlatformUiServices::CreateProgressWindow(
    const kdx::ProgressWindowSetup& setup, kdx::ProgressWindowEvents& events) {
    if (!OnUiThread()) return nullptr;
    return std::make_unique<QtProgressWindow>(setup, events, TopLevelOf(setup.parent));
}

bool QtPlatformUiServices::IsWindowEnabled(HWND hwnd) {
    QWidget* window = TopLevelOf(hwnd);
    return !window || window->isEnabled();
}

void QtPlatformUiServices::EnableWindow(HWND hwnd, bool enable) {
    if (QWidget* window = TopLevelOf(hwnd)) window->setEnabled(enable);
}

void QtPlatformUiServices::DispatchWaitingMessages() {
    if (OnUiThread()) QCoreApplication::processEvents();
}

int QtPlatformUiServices::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                                     UINT style) {
    // A box needs the user-interface thread; elsewhere the question is
    // answered as the libraries' default (No, or OK).
    if (!OnUiThread() || !messageBoxes_)
        return (style & MB_TYPEMASK) == MB_YESNO ? kdx::viewer::IDNO : kdx::viewer::IDOK;
    return messageBoxes_->Show(text, caption, style);
}

int QtPlatformUiServices::RunModalDialog(HWND parent, const kdx::ModalDialogSetup& setup,
                                         kdx::DialogLogic& logic) {
    if (!OnUiThread()) return -1;
    return RunTemplateDialog(TopLevelOf(parent), setup, logic);
}

int QtPlatformUiServices::AviCompressOptionsDialog(HWND parent, const std::vector<kdx::AviCodecChoice>& codecs,
                                                   AVICOMPRESSOPTIONS& options) {
    if (!OnUiThread() || codecs.empty()) return -1;
    return RunAviCompressOptions(TopLevelOf(parent), codecs, options);
}

int QtPlatformUiServices::CodecConfigureDialog(HWND parent, const std::string& codecName,
                                               uint32_t& keyFrameInterval) {
    if (!OnUiThread()) return -1;
    return RunCodecConfigure(TopLevelOf(parent), codecName, keyFrameInterval);
}

void QtPlatformUiServices::CodecAboutBox(HWND parent, const std::string& codecName, const std::string& text) {
    if (OnUiThread() && messageBoxes_) messageBoxes_->Show(text, codecName, MB_OK);
}

}  // namespace kdx::viewer
